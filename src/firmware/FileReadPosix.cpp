// CFileRead off Windows: open, fstat and read on a file descriptor.
#include "firmware/FileRead.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CFileRead::Open(const std::wstring& path)
{
    Close();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come; a regular
    // file reads the same either way, and anything else is refused below.
    int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetLastErrorCode(ErrnoToSystemError(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        uint32_t code = S_ISREG(info.st_mode) ? ErrnoToSystemError(errno) : MSG_NOT_A_FILE;
        ::close(fd);
        SetLastErrorCode(code);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    handle_ = fd;
    return true;
}

void CFileRead::Close()
{
    if (handle_ != -1)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

uint32_t CFileRead::GetSize()
{
    struct stat info {};
    if (handle_ == -1 || ::fstat(static_cast<int>(handle_), &info) != 0) {
        SetLastErrorCode(handle_ == -1 ? ERROR_CODE_INVALID_HANDLE : ErrnoToSystemError(errno));
        return 0xFFFFFFFFu;
    }
    if (static_cast<uint64_t>(info.st_size) >= 0xFFFFFFFFu) {
        SetLastErrorCode(223); // ERROR_FILE_TOO_LARGE
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(info.st_size);
}

bool CFileRead::Read(void* buffer, uint32_t count, uint32_t& bytesRead)
{
    bytesRead = 0;
    if (handle_ == -1) {
        SetLastErrorCode(ERROR_CODE_INVALID_HANDLE);
        return false;
    }
    // Like ReadFile on a disk file: fill the request unless the file ends first.
    auto* out = static_cast<uint8_t*>(buffer);
    while (bytesRead < count) {
        ssize_t got = ::read(static_cast<int>(handle_), out + bytesRead, count - bytesRead);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorCode(ErrnoToSystemError(errno));
            return false;
        }
        if (got == 0)
            break;
        bytesRead += static_cast<uint32_t>(got);
    }
    return true;
}
