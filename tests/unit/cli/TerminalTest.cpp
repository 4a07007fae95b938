// `mt6402util terminal`'s portable parts: where typed commands end, the tool's words, and the display.
#include "cli/TerminalDisplay.h"
#include "cli/TypedText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(TypedTextTest, ACommandEndsAtTheLineEndOrRightAfterASemicolon)
{
    struct Case {
        std::vector<std::wstring> chunks;
        std::vector<std::wstring> commands;
        std::wstring left; // still waiting for its end
    };
    const Case cases[] = {
        {{L"V\n"}, {L"V"}, L""},
        {{L"FA;"}, {L"FA;"}, L""},
        {{L"FA;V\n"}, {L"FA;", L"V"}, L""},                 // as typing F, A, ";" then V and Enter
        {{L"F", L"A", L";"}, {L"FA;"}, L""},                // in pieces
        {{L"V\r\n"}, {L"V"}, L""},                          // a carriage return before the line end goes too
        {{L"\n\n;\n"}, {L";"}, L""},                        // empty lines send nothing
        {{L"FA"}, {}, L"FA"},                               // not finished yet
        {{L"a\rb\n"}, {L"a\rb"}, L""},                      // a carriage return inside a line is kept
        {{L"  V ;"}, {L"  V ;"}, L""},                      // sent exactly as typed, spaces and all
        {{L"\xB0;"}, {L"\xB0;"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.chunks[0]));
        std::wstring pending;
        std::vector<std::wstring> commands;
        for (const std::wstring& chunk : c.chunks)
            for (std::wstring& command : TakeTypedCommands(pending, chunk))
                commands.push_back(command);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(pending, c.left);
    }
}

TEST(TypedTextTest, ALineThatStartsWithAColonIsAWordToTheTool)
{
    struct Case {
        std::wstring line;
        TerminalWord::Kind kind;
        uint32_t macro;
    };
    const Case cases[] = {
        {L"V", TerminalWord::Kind::Text, 0},          {L"", TerminalWord::Kind::Text, 0},
        {L"F:1", TerminalWord::Kind::Text, 0},        {L":1", TerminalWord::Kind::Macro, 1},
        {L":16", TerminalWord::Kind::Macro, 16},      {L":macros", TerminalWord::Kind::ListMacros, 0},
        {L":0", TerminalWord::Kind::Unknown, 0},      {L":17", TerminalWord::Kind::Unknown, 0},
        {L":1;", TerminalWord::Kind::Unknown, 0},     {L":", TerminalWord::Kind::Unknown, 0},
        {L":Macros", TerminalWord::Kind::Unknown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        const TerminalWord word = ReadTerminalWord(c.line);
        EXPECT_EQ(word.kind, c.kind);
        if (c.kind == TerminalWord::Kind::Macro) {
            EXPECT_EQ(word.macro, c.macro);
        }
    }
}

// The editor's line, as a record of when it was taken off the screen and put back.
class CRecordedLine : public ITypedLine {
public:
    void Hide() override { events += "H"; }
    void Show() override { events += "S"; }
    std::string events;
};

// What the display wrote, read back from a temporary file.
class TerminalDisplayTest : public testing::Test {
protected:
    std::string Written()
    {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }
    ~TerminalDisplayTest() override { std::fclose(file); }

    std::FILE* file = std::tmpfile();
};

TEST_F(TerminalDisplayTest, OnATerminalSentTextIsGreenAndStartsALineOfItsOwn)
{
    ASSERT_NE(file, nullptr);
    CTerminalDisplay display(file, true, nullptr);
    display.Append(L"V1.", OutputKind::Received);
    display.Append(L"12;", OutputKind::Received);
    display.Append(L"FA;", OutputKind::Sent);
    display.Append(L"\r\n", OutputKind::Sent);
    display.Append(L"\xB0\x1b[2J\x7f\tx\n", OutputKind::Received);
    display.Close();
    // Received text runs on, a command begins below it; the module's escape byte cannot clear the
    // screen: it shows as its picture, as does DEL, and 0xB0 as the degree sign (in UTF-8).
    EXPECT_EQ(Written(), "V1.12;\n\x1b[32mFA;\x1b[0m\n\xC2\xB0\xE2\x90\x9B[2J\xE2\x90\xA1\tx\n");
}

TEST_F(TerminalDisplayTest, ElsewhereTheTextGoesOutAsItIs)
{
    ASSERT_NE(file, nullptr);
    CTerminalDisplay display(file, false, nullptr);
    display.Append(L"V", OutputKind::Sent);
    display.Append(L"\r\n", OutputKind::Sent);
    display.Append(L"V1.12;\x1b", OutputKind::Received);
    display.Close();
    EXPECT_EQ(Written(), "V\n\x56\x31.12;\x1b\n");
}

TEST_F(TerminalDisplayTest, UnderAnEditorTheTypedLineStaysBelowAReplyThatComesInPieces)
{
    ASSERT_NE(file, nullptr);
    CRecordedLine line;
    CTerminalDisplay display(file, true, &line);
    display.Append(L"V1.", OutputKind::Received);
    display.Append(L"12;", OutputKind::Received); // back up to the end of "V1.", then below again
    display.Note(L"note");                         // the open line has ended already: no empty line
    display.Append(L"ab\ncd", OutputKind::Received);
    display.Append(L"e", OutputKind::Received);    // continues after "cd", at column 3
    EXPECT_EQ(Written(), "V1.\n\x1b[A\x1b[4G12;\nnote\nab\ncd\n\x1b[A\x1b[3Ge\n");
    EXPECT_EQ(line.events, "HSHSHSHSHS");
}

} // namespace
