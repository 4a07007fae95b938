// Reads an Intel HEX file in pieces, or text in memory: checks it, or copies its data into a window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "firmware/FileRead.h"

#include <memory>

// What a whole-file check saw; filled by ReadAll whether it succeeds or not.
struct HexFileSummary {
    uint32_t records = 0;     // records read, the end-of-file record included
    uint32_t dataRecords = 0; // type 00 records among them
    uint64_t dataBytes = 0;   // data bytes those records carry
    uint32_t lowAddress = 0;  // lowest data record address (0 when there was none)
    uint64_t endAddress = 0;  // first address past the highest data byte (0 when there was none)
};

// Where in the text a read failed: a 1-based line (CR LF, LF and CR each end one) and, where a
// single character is at fault, its 1-based column; 0 when there is no such place.
struct HexTextPosition {
    uint32_t line = 0;
    uint32_t column = 0;
};

// A short-lived reader on the stack of the operation that reads a file. Records are found by a
// colon in the first column of a line; everything else between records is ignored. A record's
// hex digits may be broken across lines. Reading stops at the end-of-file record.
//
// Copy mode (a destination set): a data record whose address lies in [low, high) is copied to
// destination + (address - low), cut at the destination's end; a record that starts outside the
// window is ignored whole. Without a destination the reader only widens [low, high) to cover the
// data records. Failures return false with a status code in the thread's last-error value:
// 0xE200000B bad digit or text ending inside a record, 0xE2000021 record type above 5,
// 0xE2000022 record checksum, 0xE2000023 no end-of-file record, 0xE2000040 an extended address
// record too short to hold its address. A file is read in pieces through one buffer, so a file of
// any size costs little memory and a file cut short while it is read is an error, never a fault:
// 0xE20007D0 an empty file, 0xE20007D1 not a regular file (refused without waiting, a FIFO
// included), 0xE20007D2 a file whose size changed while it was read; the system's code when the
// file cannot be opened or read.
// After a failure FailurePosition names the place: the bad character's line and column, or the
// line where the failing record starts (a checksum, a record type, a record cut short); none for
// a missing end-of-file record.
class CIntelHexReader {
public:
    CIntelHexReader() = default;
    ~CIntelHexReader() { Release(); }
    CIntelHexReader(const CIntelHexReader&) = delete;
    CIntelHexReader& operator=(const CIntelHexReader&) = delete;

    // Opens the existing regular file and notes its size; ReadAll reads it.
    bool Open(const std::wstring& path);
    // Reads text the caller already holds in memory instead of a file; the caller keeps it alive.
    void AttachText(const uint8_t* text, size_t size);
    // Closes the file, frees the buffer and forgets the text.
    void Release();

    void SetWindow(uint32_t low, uint32_t high)
    {
        low_ = low;
        high_ = high;
    }
    // An empty destination (begin null) selects the check-only mode.
    void SetDestination(uint8_t* begin, uint8_t* end)
    {
        destinationBegin_ = begin;
        destinationEnd_ = end;
    }

    // Reads every record from the start of the text up to the end-of-file record.
    bool ReadAll();

    uint32_t GetLowAddress() const { return low_; }
    uint32_t GetHighAddress() const { return high_; }
    bool IsEndOfFileSeen() const { return endOfFileSeen_; }
    const HexFileSummary& GetSummary() const { return summary_; }
    // The place of the last failure of ReadAll, counted from the text (for a file, read again:
    // lines are never counted while reading). Only before Release.
    HexTextPosition FailurePosition() const;

private:
    bool ReadRecord();
    bool FindRecordStart();
    bool ReadBytes(uint8_t* out, size_t count);
    bool ReadByteSlowly(uint8_t& out);
    void TakeData(uint32_t address, uint8_t count);
    bool Fail(uint32_t code);
    // Fails with `code` at `at`: the line only, or the line and the column of that character.
    bool FailAt(uint32_t code, const uint8_t* at, bool withColumn);
    // Starts the text over from its first byte: a file is opened again.
    bool Rewind();
    // Brings more of the file into the buffer, keeping the text from `keep` on (moved to the
    // buffer's start); pointers into the text move with it. False at the end of the file or on a
    // failure (then readFailure_ holds its code).
    bool Refill(const uint8_t* keep);
    // The offset in the whole text of a pointer into the buffer.
    uint64_t OffsetOf(const uint8_t* at) const { return discarded_ + static_cast<uint64_t>(at - begin_); }

    // The file being read, its path and the size it had when it was opened; none for attached text.
    CFileRead file_;
    std::wstring path_;
    uint64_t fileSize_ = 0;
    uint64_t fileRead_ = 0;  // bytes of the file read so far
    uint64_t discarded_ = 0; // bytes of the text before begin_ that the buffer no longer holds
    uint32_t readFailure_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t bufferSize_ = 0;
    const uint8_t* attached_ = nullptr;
    size_t attachedSize_ = 0;
    const uint8_t* begin_ = nullptr;
    const uint8_t* current_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* recordStart_ = nullptr; // the colon of the record being read
    bool failed_ = false;                  // the last failure has a place
    uint64_t failedAt_ = 0;                // its offset in the whole text
    bool failedAtColumn_ = false;
    uint32_t high_ = 0;
    uint32_t low_ = 0;
    uint32_t baseAddress_ = 0;
    bool endOfFileSeen_ = false;
    uint8_t* destinationBegin_ = nullptr;
    uint8_t* destinationEnd_ = nullptr;
    uint8_t runningSum_ = 0;
    HexFileSummary summary_;
    uint8_t recordData_[255] = {};
};

// Checks a whole HEX file (no destination: window 0 to 0xFFFFFFFF): true when it is well formed
// up to its end-of-file record. The second form also tells what the file covers and, when it is
// not well formed, where.
bool ValidateHexFile(const std::wstring& path);
bool ValidateHexFile(const std::wstring& path, HexFileSummary& summary, HexTextPosition* failure = nullptr);
