// Reading Intel HEX text: record finding, digits, checksums, record types, errors and the range seen.
#include "firmware/IntelHexReader.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"

#include "HexText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Fixture for the tests that validate whole files. Each check writes its text into the fixture's
// temporary folder and runs ValidateHexFile on that path, so reading from a file is exercised
// every time.
class HexFiles : public testing::Test {
protected:
    // 0 when the text validates, else the code left in the last-error value.
    uint32_t Validate(const std::string& text, HexFileSummary* summary = nullptr, HexTextPosition* failure = nullptr)
    {
        // Every call writes to the same name, test.hex, in the fixture's folder.
        const std::wstring path = folder.WriteFile(L"test.hex", text);
        HexFileSummary seen;
        // Clearing the last-error value first means a failure returns a code set during this
        // validation, not one left over from an earlier call.
        SetLastErrorCode(0);
        bool ok = ValidateHexFile(path, seen, failure);
        // The summary is copied even when validation fails, so a test can see how far reading got
        // before it stopped.
        if (summary)
            *summary = seen;
        return ok ? 0 : GetLastErrorCode();
    }

    TempFolder folder;
};

// Lowercases every character. The cast to unsigned char keeps std::tolower defined for bytes above
// 0x7F.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Breaks `record` (one line) with `lineBreak` before character `at`.
std::string SplitAt(const std::string& record, size_t at, const char* lineBreak)
{
    // Inserts the break without dropping any character. For example, SplitAt(":0400", 3, "\r\n")
    // gives ":04\r\n00". `at` must not exceed the record's size, or the second substr throws
    // std::out_of_range.
    return record.substr(0, at) + lineBreak + record.substr(at);
}

// Four bytes at 0x0800, so a summary of this record alone spans 0x0800 up to 0x0804.
const std::string kData = HexData(0x0800, {0x01, 0x02, 0x03, 0x04});

TEST_F(HexFiles, WellFormedTextIsAccepted)
{
    // Each case is text that must validate with no error code. `what` labels the case in a failure
    // message.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"only the end record", kHexEnd},
        {"end record without a line end", ":00000001FF"},
        {"upper case", kData + kHexEnd},
        {"lower case", Lower(kData + kHexEnd)},
        {"LF line ends", HexData(0x800, {1, 2}, "\n") + HexData(0x810, {3}, "\n") + ":00000001FF\n"},
        {"CR line ends", HexData(0x800, {1, 2}, "\r") + HexData(0x810, {3}, "\r") + ":00000001FF\r"},
        {"blank, comment and space-led lines",
         "\r\n\r\n; a comment\r\n  :0000000BAD\r\n\t:0100000000FF\r\n" + kData + "\n\n" + kHexEnd},
        {"a colon inside a line starts nothing", "junk:0000000BAD\r\nmore:zz\r\n" + kData + kHexEnd},
        {"text after a record's checksum is ignored", HexData(0x800, {1}, "  ; trailing:00\r\n") + kHexEnd},
        {"a record split between its header digits", SplitAt(kData, 3, "\r\n") + kHexEnd},
        {"a record split inside a byte", SplitAt(kData, 10, "\n") + kHexEnd},
        {"a record split several times", SplitAt(SplitAt(kData, 20, "\r\n\r\n"), 5, "\r") + kHexEnd},
        {"records after the end record are never read", kHexEnd + ":zzzz\r\n:0100000000AA\r\n:00000006FA\r\n"},
        {"start address records", HexRecord(3, 0, {0, 0, 1, 2}) + HexRecord(5, 0, {0, 0, 1, 2}) + kHexEnd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Validate(c.text), 0u) << c.what;
}

TEST_F(HexFiles, MalformedTextFailsWithItsCode)
{
    std::string badChecksum = kData;
    // Changes the third character from the end to a different digit: '0' becomes '1', and anything
    // else becomes '0'. When the record ends in CR LF, that character is the checksum's low digit,
    // so the digits stay valid but no longer sum correctly.
    badChecksum[badChecksum.size() - 3] = badChecksum[badChecksum.size() - 3] == '0' ? '1' : '0';
    const struct {
        const char* what;
        std::string text;
        uint32_t code;
    } cases[] = {
        {"a letter that is no hex digit", ":0400080001020G0400\r\n" + kHexEnd, MSG_UNEXPECTED_HEX_CHARACTER},
        {"a blank inside a record", ": 00000001FF\r\n", MSG_UNEXPECTED_HEX_CHARACTER},
        {"the text ends inside a record", ":040800000102", MSG_UNEXPECTED_HEX_CHARACTER},
        {"the text ends after a record's line break", ":0408000001020304\r\n", MSG_UNEXPECTED_HEX_CHARACTER},
        {"the text ends between two digits", ":00000001F", MSG_UNEXPECTED_HEX_CHARACTER},
        {"a checksum that does not match", badChecksum + kHexEnd, MSG_HEX_CHECKSUM},
        {"an end record with a wrong checksum", ":00000001FE\r\n", MSG_HEX_CHECKSUM},
        {"record type 06", kData + HexRecord(6, 0, {}) + kHexEnd, MSG_HEX_RECORD_TYPE},
        {"record type FF", HexRecord(0xFF, 0, {1}) + kHexEnd, MSG_HEX_RECORD_TYPE},
        {"the checksum is judged before the type", ":00000006FF\r\n" + kHexEnd, MSG_HEX_CHECKSUM},
        {"no end record", kData, MSG_HEX_NO_EOF},
        {"no end record, text after the last record", kData + "\r\n; the end\r\n", MSG_HEX_NO_EOF},
        {"no record at all", "just some text\r\n", MSG_HEX_NO_EOF},
        {"an end record not in column 1", "x:00000001FF\r\n", MSG_HEX_NO_EOF},
        {"an extended linear address without its address", ":00000004FC\r\n" + kHexEnd, MSG_HEX_DATA_LENGTH},
        {"an extended segment address with one byte", HexRecord(2, 0, {1}) + kHexEnd, MSG_HEX_DATA_LENGTH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Validate(c.text), c.code) << c.what;
}

TEST_F(HexFiles, AFailureNamesItsLineAndTheColumnOfABadCharacter)
{
    // The G sits at one-based column 15: the colon is column 1, and the fourteen characters before
    // the G are valid digits.
    const std::string bad = ":0400080001020G0400"; // the G is character 15
    std::string badChecksum = HexData(0x0900, {1, 2});
    badChecksum[badChecksum.size() - 3] ^= 1;
    // `line` and `column` are what the failure position must hold. Column 0 marks failures tied to
    // a whole record (checksum, type, length, or text ending inside it), which report the line
    // where the record starts.
    const struct {
        const char* what;
        std::string text;
        uint32_t code;
        uint32_t line;
        uint32_t column;
    } cases[] = {
        {"CR LF lines", kData + kData + bad + "\r\n", MSG_UNEXPECTED_HEX_CHARACTER, 3, 15},
        {"LF lines", HexData(0x800, {1}, "\n") + HexData(0x801, {1}, "\n") + bad + "\n", MSG_UNEXPECTED_HEX_CHARACTER,
         3, 15},
        {"CR lines", HexData(0x800, {1}, "\r") + HexData(0x801, {1}, "\r") + bad + "\r", MSG_UNEXPECTED_HEX_CHARACTER,
         3, 15},
        {"blank and comment lines count", "\r\n\n; comment\r" + kData + bad, MSG_UNEXPECTED_HEX_CHARACTER, 5, 15},
        {"the first line", ": 00000001FF\r\n", MSG_UNEXPECTED_HEX_CHARACTER, 1, 2},
        {"a bad character after a record's line break", SplitAt(bad, 9, "\r\n"), MSG_UNEXPECTED_HEX_CHARACTER, 2, 6},
        {"a checksum: the record's line", kData + "; comment\r\n" + badChecksum + kHexEnd, MSG_HEX_CHECKSUM, 3, 0},
        {"a checksum of a record broken across lines: where it starts",
         kData + SplitAt(SplitAt(badChecksum, 12, "\r\n"), 4, "\n"), MSG_HEX_CHECKSUM, 2, 0},
        {"the text ends inside a record: where it starts", kData + ":040800000102", MSG_UNEXPECTED_HEX_CHARACTER, 2, 0},
        {"a record type", kData + kData + HexRecord(6, 0, {}) + kHexEnd, MSG_HEX_RECORD_TYPE, 3, 0},
        {"an extended address too short", kData + ":00000004FC\r\n" + kHexEnd, MSG_HEX_DATA_LENGTH, 2, 0},
        {"a missing end record has no place", kData + kData, MSG_HEX_NO_EOF, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows whether validation writes both fields. A missing end record must
        // reset them to 0, 0.
        HexTextPosition at{99, 99};
        EXPECT_EQ(Validate(c.text, nullptr, &at), c.code) << c.what;
        EXPECT_EQ(at.line, c.line) << c.what;
        EXPECT_EQ(at.column, c.column) << c.what;
    }
    // A file that reads well leaves no place behind.
    HexTextPosition at{99, 99};
    // A successful read must clear the position's line back to 0.
    ASSERT_EQ(Validate(kData + kHexEnd, nullptr, &at), 0u);
    EXPECT_EQ(at.line, 0u);
}

TEST_F(HexFiles, ReadingStopsAtTheFirstFailure)
{
    HexFileSummary summary;
    // The second record holds "zz", so reading stops there. Only the first data record is counted,
    // and the later kData and end record never add to the summary.
    EXPECT_EQ(Validate(kData + ":04081000zz\r\n" + kData + kHexEnd, &summary), MSG_UNEXPECTED_HEX_CHARACTER);
    EXPECT_EQ(summary.records, 1u);
}

TEST_F(HexFiles, TheSummaryCoversEveryDataRecordAndExtendedAddresses)
{
    // Expected values are given in the order records, data records, data bytes, low address, end
    // address. Records include the end record, so a single data record gives 2.
    const struct {
        const char* what;
        std::string text;
        HexFileSummary expected;
    } cases[] = {
        {"no data", kHexEnd, {1, 0, 0, 0, 0}},
        {"one record", kData + kHexEnd, {2, 1, 4, 0x0800, 0x0804}},
        {"range over records in any order",
         HexData(0x2000, {1, 2, 3}) + HexData(0x0100, {1}) + HexData(0x1000, {1, 2}) + kHexEnd,
         {4, 3, 6, 0x0100, 0x2003}},
        {"extended linear address", HexLinearBase(0x0001) + HexData(0x0010, {1, 2, 3, 4}) + kHexEnd,
         {3, 1, 4, 0x10010, 0x10014}},
        {"extended segment address", HexSegmentBase(0x1000) + HexData(0x0020, {1, 2}) + kHexEnd,
         {3, 1, 2, 0x10020, 0x10022}},
        {"the top of the address space", HexLinearBase(0xFFFF) + HexData(0xFFFF, {1, 2}) + kHexEnd,
         {3, 1, 2, 0xFFFFFFFFu, 0x100000001ull}},
    };
    for (const auto& c : cases) {
        HexFileSummary seen;
        ASSERT_EQ(Validate(c.text, &seen), 0u) << c.what;
        EXPECT_EQ(seen.records, c.expected.records) << c.what;
        EXPECT_EQ(seen.dataRecords, c.expected.dataRecords) << c.what;
        EXPECT_EQ(seen.dataBytes, c.expected.dataBytes) << c.what;
        EXPECT_EQ(seen.lowAddress, c.expected.lowAddress) << c.what;
        EXPECT_EQ(seen.endAddress, c.expected.endAddress) << c.what;
    }
}

TEST_F(HexFiles, WithoutADestinationTheWindowWidensToTheData)
{
    const std::wstring path =
        folder.WriteFile(L"range.hex", HexData(0x2000, {1, 2, 3}) + HexData(0x0100, {1}) + kHexEnd);
    CIntelHexReader reader;
    ASSERT_TRUE(reader.Open(path));
    // The low bound is set above the high bound. With no destination, both bounds move out to the
    // data: the low bound to 0x0100, and the high bound to one past the byte at 0x2002.
    reader.SetWindow(0xFFFFFFFFu, 0);
    ASSERT_TRUE(reader.ReadAll());
    EXPECT_TRUE(reader.IsEndOfFileSeen());
    EXPECT_EQ(reader.GetLowAddress(), 0x0100u);
    EXPECT_EQ(reader.GetHighAddress(), 0x2003u);
}

TEST_F(HexFiles, CopyModeCutsAtTheDestinationEndAndIgnoresRecordsStartingOutside)
{
    const std::wstring path = folder.WriteFile(
        L"copy.hex", HexData(0x0FE, {0xA0, 0xA1, 0xA2, 0xA3}) + HexData(0x102, {0xB0, 0xB1, 0xB2, 0xB3}) +
                         HexData(0x100, {0xC0}) + HexData(0x108, {0xD0}) + kHexEnd);
    uint8_t buffer[8];
    // Bytes still 0xEE after the read show places the reader never wrote.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    CIntelHexReader reader;
    ASSERT_TRUE(reader.Open(path));
    // The window is 0x100 to 0x108, but the destination holds only 0x100 to 0x104.
    reader.SetWindow(0x100, 0x108);
    // One byte short of the window: the record at 0x102 is cut at the destination's end.
    reader.SetDestination(buffer, buffer + 5);
    ASSERT_TRUE(reader.ReadAll());
    // Traced: the record at 0xFE starts before the window and is skipped whole, so index 1 stays
    // 0xEE. The record at 0xC0's address 0x100 fills index 0. The record at 0x102 fills indexes 2
    // to 4, and its byte for 0x105 falls past the destination. The record at 0x108 starts at the
    // window's end and is skipped.
    const uint8_t expected[8] = {0xC0, 0xEE, 0xB0, 0xB1, 0xB2, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(buffer), std::end(buffer), std::begin(expected)));
}

TEST_F(HexFiles, TextInMemoryReadsLikeAFile)
{
    const std::string text = kData + kHexEnd;
    CIntelHexReader reader;
    // The reader reads the string's bytes directly, with no file involved.
    reader.AttachText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    reader.SetWindow(0, 0xFFFFFFFFu);
    EXPECT_TRUE(reader.ReadAll());
    EXPECT_EQ(reader.GetSummary().dataBytes, 4u);
    // Reading again starts over from the beginning.
    EXPECT_TRUE(reader.ReadAll());
    // Two records, not four: the second ReadAll resets the counts rather than adding to them.
    EXPECT_EQ(reader.GetSummary().records, 2u);
}

// A file is read in pieces; records that straddle two pieces, and a record broken by more line
// breaks than a piece holds, read exactly as the same text does in memory.
TEST_F(HexFiles, AFileReadInPiecesReadsLikeTheSameTextInMemory)
{
    std::string text;
    // The text grows past 3 MiB (3 << 20 = 3,145,728 bytes). Data lengths cycle from 0 to 36.
    // Every third record ends in a bare LF and the others in CR LF. Addresses stay between 0x0800
    // and 0x77F0, so every record lies inside the window.
    for (uint32_t k = 0; text.size() < (3u << 20); ++k) {
        // Records of every length, so that piece boundaries fall everywhere inside them.
        const std::vector<uint8_t> data(k % 37, static_cast<uint8_t>(k));
        text += HexData(static_cast<uint16_t>(0x0800 + (k * 16) % 0x7000), data, k % 3 ? "\r\n" : "\n");
    }
    // The record is broken after its ninth character by 614,400 LF characters.
    const std::string longBreak = SplitAt(HexData(0x0900, {0xAB, 0xCD}), 9, std::string(600 * 1024, '\n').c_str());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"well formed", text + longBreak + text + kHexEnd},
        {"a bad character far in", text + longBreak + text + ":0100000001zz\r\n" + kHexEnd},
        {"no end record", text + longBreak},
    };
    for (const auto& c : cases) {
        // One byte per address of the window: 0x7DC0 - 0x0800 = 0x75C0 bytes, all starting at 0xFF
        // so the two buffers are compared from the same state.
        std::vector<uint8_t> fromFile(0x7DC0 - 0x0800, 0xFF);
        std::vector<uint8_t> fromMemory(fromFile);
        CIntelHexReader fileReader;
        ASSERT_TRUE(fileReader.Open(folder.WriteFile(L"big.hex", c.text))) << c.what;
        fileReader.SetWindow(0x0800, 0x7DC0);
        fileReader.SetDestination(fromFile.data(), fromFile.data() + fromFile.size());
        // The last-error value is cleared before each reader runs, so each recorded code belongs
        // to that read alone.
        SetLastErrorCode(0);
        const bool fileOk = fileReader.ReadAll();
        const uint32_t fileCode = GetLastErrorCode();

        CIntelHexReader memoryReader;
        memoryReader.AttachText(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        memoryReader.SetWindow(0x0800, 0x7DC0);
        memoryReader.SetDestination(fromMemory.data(), fromMemory.data() + fromMemory.size());
        SetLastErrorCode(0);
        const bool memoryOk = memoryReader.ReadAll();
        EXPECT_EQ(fileOk, memoryOk) << c.what;
        EXPECT_EQ(fileCode, GetLastErrorCode()) << c.what;
        EXPECT_EQ(fileReader.GetSummary().records, memoryReader.GetSummary().records) << c.what;
        EXPECT_EQ(fileReader.GetSummary().dataBytes, memoryReader.GetSummary().dataBytes) << c.what;
        EXPECT_TRUE(fromFile == fromMemory) << c.what;
        EXPECT_EQ(fileReader.FailurePosition().line, memoryReader.FailurePosition().line) << c.what;
        EXPECT_EQ(fileReader.FailurePosition().column, memoryReader.FailurePosition().column) << c.what;
    }
    // The bad character's place, counted over the whole file: the line of ":0100000001zz" and the "z".
    HexTextPosition at;
    const std::string bad = text + ":0100000001zz\r\n" + kHexEnd;
    EXPECT_EQ(Validate(bad, nullptr, &at), MSG_UNEXPECTED_HEX_CHARACTER);
    // Each record in `text` ends in exactly one LF, whether its line end is CR LF or bare LF. So
    // the bad record's line is the count of LF characters plus one. The first 'z' is column 12.
    EXPECT_EQ(at.line, static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    EXPECT_EQ(at.column, 12u);
}

TEST_F(HexFiles, FilesThatCannotBeReadFailWithTheirCode)
{
    EXPECT_EQ(Validate(""), MSG_FILE_EMPTY);
    // Each check clears the last-error value first, so an expected code cannot come from the check
    // before it.
    SetLastErrorCode(0);
    EXPECT_FALSE(ValidateHexFile(folder.Join(L"missing.hex")));
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_FILE_NOT_FOUND);
    SetLastErrorCode(0);
    // A folder given a file-like name must still be refused as not a file.
    EXPECT_FALSE(ValidateHexFile(folder.MakeFolder(L"folder.hex")));
    EXPECT_EQ(GetLastErrorCode(), MSG_NOT_A_FILE);
}

} // namespace
