// The owner of a POSIX file descriptor, for every part that opens one.
#pragma once
#include <unistd.h>

#include "platform/UniqueHandle.h"

struct FileDescriptorTraits {
    using Handle = int;
    static int Invalid() noexcept { return -1; }
    static bool IsValid(int fd) noexcept { return fd >= 0; }
    static void Close(int fd) noexcept { ::close(fd); }
};

// An open file descriptor (a file, a device, a pipe end, an eventfd); negative when none.
using CFileDescriptor = CUniqueHandle<FileDescriptorTraits>;
