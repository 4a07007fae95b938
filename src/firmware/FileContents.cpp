// Reading a whole file into memory and telling a file that changed meanwhile from one that did not.
#include "firmware/FileContents.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"

#include <new>
#include <utility>

bool ReadOpenedFile(CFileRead& file, uint32_t expectedSize, CFileContents& contents)
{
    contents.Clear();
    if (expectedSize == 0) {
        SetLastErrorCode(MSG_FILE_EMPTY);
        return false;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[expectedSize]);
    if (!bytes) {
        SetLastErrorCode(ERROR_CODE_NOT_ENOUGH_MEMORY);
        return false;
    }
    uint32_t got = 0;
    if (!file.Read(bytes.get(), expectedSize, got))
        return false;
    // A shorter read means the file was cut while it was read; a byte past the size means it grew.
    uint8_t extra = 0;
    uint32_t more = 0;
    if (got == expectedSize && !file.Read(&extra, 1, more))
        return false;
    if (got != expectedSize || more != 0) {
        SetLastErrorCode(MSG_FILE_CHANGED);
        return false;
    }
    contents.bytes_ = std::move(bytes);
    contents.size_ = expectedSize;
    return true;
}

bool ReadFileContents(const std::wstring& path, CFileContents& contents)
{
    contents.Clear();
    CFileRead file;
    if (!file.Open(path))
        return false;
    const uint32_t size = file.GetSize();
    if (size == 0xFFFFFFFFu)
        return false;
    return ReadOpenedFile(file, size, contents);
}
