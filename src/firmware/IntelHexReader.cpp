// The Intel HEX record parser: table-driven digit decoding straight from a buffer refilled from the file.
#include "firmware/IntelHexReader.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr uint8_t kLineEnd = 0x40; // CR or LF: skipped inside a record
constexpr uint8_t kInvalid = 0x80; // anything else that is not a hex digit

// One lookup per character: a digit's value (0-15), kLineEnd or kInvalid. Any value of 16 or
// more marks a character that the fast paths leave to the careful one.
constexpr std::array<uint8_t, 256> MakeDigitTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<uint8_t>(c - 'a' + 10);
    table['\r'] = kLineEnd;
    table['\n'] = kLineEnd;
    return table;
}

constexpr std::array<uint8_t, 256> kDigit = MakeDigitTable();

enum RecordType : uint8_t {
    DataRecord = 0,
    EndOfFileRecord = 1,
    ExtendedSegmentAddress = 2,
    StartSegmentAddress = 3,
    ExtendedLinearAddress = 4,
    StartLinearAddress = 5,
};

// A piece of the file per read: small enough to stay in the cache and to cost few page faults,
// large enough that refills are rare. A record longer than this (a record broken over very many
// lines) grows the buffer.
constexpr size_t kPieceSize = 256 * 1024;

} // namespace

bool CIntelHexReader::Open(const std::wstring& path)
{
    Release();
    if (!file_.Open(path))
        return false;
    const uint32_t size = file_.GetSize();
    if (size == 0xFFFFFFFFu || size == 0) {
        const uint32_t code = size == 0 ? MSG_FILE_EMPTY : GetLastErrorCode();
        file_.Close();
        SetLastErrorCode(code);
        return false;
    }
    path_ = path;
    fileSize_ = size;
    return true;
}

void CIntelHexReader::AttachText(const uint8_t* text, size_t size)
{
    Release();
    attached_ = text;
    attachedSize_ = text ? size : 0;
    begin_ = current_ = attached_;
    end_ = attached_ + attachedSize_;
}

void CIntelHexReader::Release()
{
    file_.Close();
    path_.clear();
    fileSize_ = fileRead_ = discarded_ = 0;
    buffer_.reset();
    bufferSize_ = 0;
    attached_ = nullptr;
    attachedSize_ = 0;
    begin_ = current_ = end_ = recordStart_ = nullptr;
    failed_ = false;
}

bool CIntelHexReader::Rewind()
{
    discarded_ = 0;
    readFailure_ = 0;
    recordStart_ = nullptr;
    if (path_.empty()) {
        begin_ = current_ = attached_;
        end_ = attached_ ? attached_ + attachedSize_ : attached_;
        return true;
    }
    // Reading again starts from the first byte, through a fresh handle.
    if (fileRead_ != 0 && !file_.Open(path_))
        return false;
    fileRead_ = 0;
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) uint8_t[kPieceSize]);
        if (!buffer_)
            return Fail(ERROR_CODE_NOT_ENOUGH_MEMORY);
        bufferSize_ = kPieceSize;
    }
    begin_ = current_ = end_ = buffer_.get();
    return true;
}

bool CIntelHexReader::Refill(const uint8_t* keep)
{
    if (path_.empty() || readFailure_ != 0 || !file_.IsOpen())
        return false;
    // The kept text moves to the buffer's start; a buffer it fills is doubled.
    const size_t kept = static_cast<size_t>(end_ - keep);
    const size_t shift = static_cast<size_t>(keep - begin_);
    if (kept + kPieceSize / 2 > bufferSize_) {
        const size_t larger = bufferSize_ * 2;
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[larger]);
        if (!grown) {
            readFailure_ = ERROR_CODE_NOT_ENOUGH_MEMORY;
            return false;
        }
        std::memcpy(grown.get(), keep, kept);
        const uint8_t* oldBegin = begin_;
        buffer_ = std::move(grown);
        bufferSize_ = larger;
        begin_ = buffer_.get();
        current_ = begin_ + (current_ - oldBegin - shift);
        if (recordStart_)
            recordStart_ = recordStart_ >= keep ? begin_ + (recordStart_ - keep) : nullptr;
    } else {
        std::memmove(buffer_.get(), keep, kept);
        current_ -= shift;
        if (recordStart_)
            recordStart_ = recordStart_ >= keep ? recordStart_ - shift : nullptr;
    }
    discarded_ += shift;
    end_ = begin_ + kept;

    uint32_t got = 0;
    if (!file_.Read(buffer_.get() + kept, static_cast<uint32_t>(bufferSize_ - kept), got)) {
        readFailure_ = GetLastErrorCode();
        return false;
    }
    fileRead_ += got;
    end_ += got;
    // The file is read to its end only as far as the records need it; what was read must agree
    // with the size it had when it was opened.
    if (fileRead_ > fileSize_ || (got == 0 && fileRead_ < fileSize_)) {
        readFailure_ = MSG_FILE_CHANGED;
        return false;
    }
    if (got == 0) {
        file_.Close();
        return false;
    }
    return true;
}

bool CIntelHexReader::Fail(uint32_t code)
{
    failed_ = false;
    SetLastErrorCode(code);
    return false;
}

bool CIntelHexReader::FailAt(uint32_t code, const uint8_t* at, bool withColumn)
{
    failed_ = at != nullptr;
    failedAt_ = at ? OffsetOf(at) : 0;
    failedAtColumn_ = withColumn;
    SetLastErrorCode(code);
    return false;
}

namespace {

// Counts lines and columns over pieces of text; a CR LF pair may be split between two pieces.
class CPositionCounter {
public:
    explicit CPositionCounter(uint64_t stopAt) : stopAt_(stopAt) {}

    // Takes the next piece; false once the stop offset has been reached.
    bool Take(const uint8_t* text, size_t size)
    {
        for (size_t i = 0; i < size; ++i, ++offset_) {
            if (offset_ == stopAt_)
                return false;
            const uint8_t c = text[i];
            if (c == '\n' && afterCr_) {
                afterCr_ = false;
                lineStart_ = offset_ + 1;
                continue;
            }
            afterCr_ = c == '\r';
            if (c == '\n' || c == '\r') {
                ++line_;
                lineStart_ = offset_ + 1;
            }
        }
        return offset_ < stopAt_;
    }

    HexTextPosition Position(bool withColumn) const
    {
        HexTextPosition position;
        position.line = line_;
        if (withColumn)
            position.column = static_cast<uint32_t>(stopAt_ - lineStart_ + 1);
        return position;
    }

private:
    uint64_t stopAt_;
    uint64_t offset_ = 0;
    uint64_t lineStart_ = 0;
    uint32_t line_ = 1;
    bool afterCr_ = false;
};

} // namespace

HexTextPosition CIntelHexReader::FailurePosition() const
{
    if (!failed_)
        return HexTextPosition{};
    CPositionCounter counter(failedAt_);
    if (path_.empty()) {
        counter.Take(attached_, attachedSize_);
        return counter.Position(failedAtColumn_);
    }
    // Lines are counted only now that something failed, so the reading itself never tracks them.
    CFileRead again;
    if (!again.Open(path_))
        return HexTextPosition{};
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPieceSize]);
    uint32_t got = 0;
    while (piece && again.Read(piece.get(), kPieceSize, got) && got != 0 && counter.Take(piece.get(), got)) {
    }
    return counter.Position(failedAtColumn_);
}

bool CIntelHexReader::ReadAll()
{
    endOfFileSeen_ = false;
    baseAddress_ = 0;
    failed_ = false;
    summary_ = HexFileSummary{};
    if (!Rewind())
        return false;
    for (;;) {
        if (current_ == end_ && !Refill(current_))
            break;
        if (!ReadRecord())
            return false;
        // Text read past the size the file had when it was opened means it grew meanwhile.
        if (endOfFileSeen_)
            return readFailure_ == 0 || Fail(readFailure_);
    }
    if (readFailure_ != 0)
        return Fail(readFailure_);
    return Fail(MSG_HEX_NO_EOF);
}

bool CIntelHexReader::FindRecordStart()
{
    // A record starts at a colon that is the first character of a line; a colon anywhere else
    // (inside a line, or after a record's checksum) is ordinary text.
    for (;;) {
        while (current_ < end_) {
            const void* found = std::memchr(current_, ':', static_cast<size_t>(end_ - current_));
            if (!found) {
                current_ = end_;
                break;
            }
            const uint8_t* colon = static_cast<const uint8_t*>(found);
            current_ = colon + 1;
            // A refill always keeps the character before the reading position, so only the
            // text's very first character has none.
            if ((colon == begin_ && discarded_ == 0) ||
                (colon != begin_ && (colon[-1] == '\n' || colon[-1] == '\r'))) {
                recordStart_ = colon;
                return true;
            }
        }
        recordStart_ = nullptr;
        if (!Refill(current_ > begin_ ? current_ - 1 : current_))
            return false;
    }
}

bool CIntelHexReader::ReadByteSlowly(uint8_t& out)
{
    uint8_t digits[2];
    for (uint8_t& digit : digits) {
        for (;;) {
            while (current_ < end_ && kDigit[*current_] == kLineEnd)
                ++current_;
            if (current_ < end_ || !Refill(recordStart_ > begin_ ? recordStart_ - 1 : recordStart_))
                break;
        }
        // Text that ends inside a record is the record's fault; a bad character is its own.
        if (current_ == end_)
            return readFailure_ != 0 ? Fail(readFailure_)
                                     : FailAt(MSG_UNEXPECTED_HEX_CHARACTER, recordStart_, false);
        if (kDigit[*current_] >= 16)
            return FailAt(MSG_UNEXPECTED_HEX_CHARACTER, current_, true);
        digit = kDigit[*current_++];
    }
    out = static_cast<uint8_t>(digits[0] << 4 | digits[1]);
    runningSum_ = static_cast<uint8_t>(runningSum_ + out);
    return true;
}

bool CIntelHexReader::ReadBytes(uint8_t* out, size_t count)
{
    // The whole run in the buffer when the file has it: the record is kept from its colon.
    if (static_cast<size_t>(end_ - current_) < 2 * count && !path_.empty())
        Refill(recordStart_ > begin_ ? recordStart_ - 1 : recordStart_);
    // Fast path: all digits on one line and inside the text, decoded without a branch per digit;
    // any other character sends the whole run to the careful path, which skips line breaks and
    // names the first bad character.
    if (static_cast<size_t>(end_ - current_) >= 2 * count) {
        const uint8_t* text = current_;
        unsigned flags = 0;
        unsigned sum = 0;
        for (size_t i = 0; i < count; ++i) {
            unsigned high = kDigit[text[2 * i]];
            unsigned low = kDigit[text[2 * i + 1]];
            flags |= high | low;
            unsigned value = (high << 4 | low) & 0xFF;
            out[i] = static_cast<uint8_t>(value);
            sum += value;
        }
        if (flags < 16) {
            current_ += 2 * count;
            runningSum_ = static_cast<uint8_t>(runningSum_ + sum);
            return true;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (!ReadByteSlowly(out[i]))
            return false;
    }
    return true;
}

void CIntelHexReader::TakeData(uint32_t address, uint8_t count)
{
    uint64_t end = uint64_t{address} + count;
    if (summary_.dataRecords == 0 || address < summary_.lowAddress)
        summary_.lowAddress = address;
    summary_.endAddress = std::max(summary_.endAddress, end);
    ++summary_.dataRecords;
    summary_.dataBytes += count;

    if (!destinationBegin_) {
        low_ = std::min(low_, address);
        high_ = static_cast<uint32_t>(std::max<uint64_t>(high_, std::min<uint64_t>(end, 0xFFFFFFFFu)));
        return;
    }
    // A record that starts outside the window is ignored whole, even if it reaches into it.
    if (address < low_ || address >= high_)
        return;
    size_t offset = address - low_;
    size_t room = static_cast<size_t>(destinationEnd_ - destinationBegin_);
    if (offset >= room)
        return;
    std::memcpy(destinationBegin_ + offset, recordData_, std::min<size_t>(count, room - offset));
}

bool CIntelHexReader::ReadRecord()
{
    for (;;) {
        runningSum_ = 0;
        if (!FindRecordStart())
            return Fail(readFailure_ != 0 ? readFailure_ : MSG_HEX_NO_EOF);
        uint8_t header[4];
        if (!ReadBytes(header, 4))
            return false;
        const uint8_t count = header[0];
        const uint32_t address = uint32_t{header[1]} << 8 | header[2];
        const uint8_t type = header[3];
        // The data and the checksum byte in one run.
        if (!ReadBytes(recordData_, count))
            return false;
        uint8_t checksum;
        if (!ReadBytes(&checksum, 1))
            return false;
        if (runningSum_ != 0)
            return FailAt(MSG_HEX_CHECKSUM, recordStart_, false);
        if (type > StartLinearAddress)
            return FailAt(MSG_HEX_RECORD_TYPE, recordStart_, false);
        ++summary_.records;
        switch (type) {
        case DataRecord:
            TakeData(baseAddress_ + address, count);
            return true;
        case EndOfFileRecord:
            endOfFileSeen_ = true;
            return true;
        case ExtendedSegmentAddress:
        case ExtendedLinearAddress: {
            // A record too short to carry its address would leave the base undefined.
            if (count < 2)
                return FailAt(MSG_HEX_DATA_LENGTH, recordStart_, false);
            uint32_t value = uint32_t{recordData_[0]} << 8 | recordData_[1];
            baseAddress_ = type == ExtendedSegmentAddress ? value << 4 : value << 16;
            break;
        }
        default: // start addresses (03, 05) mean nothing for an image
            break;
        }
    }
}

bool ValidateHexFile(const std::wstring& path, HexFileSummary& summary, HexTextPosition* failure)
{
    summary = HexFileSummary{};
    if (failure)
        *failure = HexTextPosition{};
    CIntelHexReader reader;
    if (!reader.Open(path))
        return false;
    reader.SetWindow(0, 0xFFFFFFFFu);
    reader.SetDestination(nullptr, nullptr);
    bool ok = reader.ReadAll();
    uint32_t code = GetLastErrorCode();
    summary = reader.GetSummary();
    if (failure && !ok)
        *failure = reader.FailurePosition();
    reader.Release();
    SetLastErrorCode(code);
    return ok;
}

bool ValidateHexFile(const std::wstring& path)
{
    HexFileSummary summary;
    return ValidateHexFile(path, summary);
}
