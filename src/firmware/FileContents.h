// A whole file's bytes read once into memory, with the errors of a file that is no plain file or changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "firmware/FileRead.h"

// A whole file's bytes, read once into memory. A firmware file, release notes or settings file is
// small; reading it instead of mapping it means that a file cut short while it is read gives an
// error rather than a fault on a page that no longer exists.
class CFileContents {
public:
    const uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    void Clear()
    {
        bytes_.reset();
        size_ = 0;
    }

private:
    friend bool ReadOpenedFile(CFileRead& file, uint32_t expectedSize, CFileContents& contents);
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

// Reads the whole regular file at `path`. False with the code in the last-error value: the
// system's for a file that cannot be opened or read, 0xE20007D1 for what is not a regular file,
// 0xE20007D0 for an empty file, 0xE20007D2 when the file's size changed while it was read.
bool ReadFileContents(const std::wstring& path, CFileContents& contents);
// The reading step of ReadFileContents on a file already open whose size was `expectedSize`
// when it was asked: exactly that many bytes must be there, and no more.
bool ReadOpenedFile(CFileRead& file, uint32_t expectedSize, CFileContents& contents);
