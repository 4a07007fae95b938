// The one reading of mt6402util's words (spellings, order, operands, refusals) and a script's replies.
#include "cli/CliOptions.h"
#include "cli/ReplyCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The option table every reading here uses. The third field tells whether an option takes a value.
// "--help" (short spelling "-h") takes none, so it is recorded with an empty value and refuses
// "=1". "--port" and "--macro" have no short spelling and need a value.
constexpr CliOption kOptions[] = {
    {L"--help", L"-h", false}, {L"--port", nullptr, true}, {L"--macro", nullptr, true}};

// Keeps only the low byte of each wide character. It is used only for failure messages and trace
// labels, where the text is plain ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Everything read, in order: "name=value" for an option, the word itself for an operand.
struct Reading {
    bool ok = false;
    std::vector<std::wstring> seen;
    std::wstring error;
};

// Runs ReadCliWords for the command name "send" and records every option and operand in `seen`, in
// the order they were read. A value of "refused" makes the option handler fail with its own
// message. When `operands` is false, no operand handler is passed, so any operand is refused as an
// unknown option.
Reading Read(const std::vector<std::wstring>& words, bool operands)
{
    Reading reading;
    const auto option = [&reading](const std::wstring& name, const std::wstring& value, std::wstring& error) {
        if (value == L"refused") {
            error = L"refused by the command";
            return false;
        }
        reading.seen.push_back(name + L"=" + value);
        return true;
    };
    const auto operand = [&reading](const std::wstring& word, std::wstring&) {
        reading.seen.push_back(word);
        return true;
    };
    // `ok` is the parser's answer. `error` is filled either by the parser itself or by the option
    // handler when it refuses a value.
    reading.ok = ReadCliWords(words, L"send", kOptions, option, operands ? CliOperandHandler(operand) : nullptr,
                              reading.error);
    return reading;
}

TEST(CliOptionsTest, OptionsAndOperandsAreReadInTheOrderGiven)
{
    // "V" is an operand. "--macro" "3" gives "--macro=3". "-h" is recorded under its long name
    // with an empty value. "--port=COM3" carries its value inline. After "--", every word is an
    // operand, even "--macro" and the lone "-".
    const Reading reading =
        Read({L"V", L"--macro", L"3", L"-h", L"--port=COM3", L"FA;", L"--", L"--macro", L"-1;", L"-"}, true);
    ASSERT_TRUE(reading.ok) << Narrow(reading.error);
    const std::vector<std::wstring> expected{L"V",   L"--macro=3", L"--help=", L"--port=COM3",
                                             L"FA;", L"--macro",   L"-1;",     L"-"};
    EXPECT_EQ(reading.seen, expected);
}

TEST(CliOptionsTest, WrongWordsAreRefusedWithAMessageThatNamesThem)
{
    struct Case {
        std::vector<std::wstring> words;
        bool operands;
        std::wstring expected; // a part of the message
    };
    // "-h=1" and "--help=1" are unknown because an option without a value cannot carry "=". With
    // operands off, "V" and "--" are unknown too. A missing value, an empty inline value and an
    // empty next word all count as "needs a value".
    const Case cases[] = {
        {{L"--speed"}, true, L"Unknown option \"--speed\" for send"},
        {{L"-x"}, true, L"Unknown option \"-x\" for send"},
        {{L"-h=1"}, true, L"Unknown option \"-h=1\""},
        {{L"--help=1"}, true, L"Unknown option \"--help=1\""},
        {{L"V"}, false, L"Unknown option \"V\" for send"},
        {{L"--"}, false, L"Unknown option \"--\""},
        {{L"--port"}, true, L"Option --port needs a value"},
        {{L"--port="}, true, L"Option --port needs a value"},
        {{L"--port", L""}, true, L"Option --port needs a value"},
        {{L"--port", L"refused"}, true, L"refused by the command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.words[0]));
        const Reading reading = Read(c.words, c.operands);
        EXPECT_FALSE(reading.ok);
        // Only a part of the message is checked, so the message may say more than the expected
        // text.
        EXPECT_NE(reading.error.find(c.expected), std::wstring::npos) << Narrow(reading.error);
    }
}

TEST(CliOptionsTest, AValueIsTheNextWordWhateverItLooksLike)
{
    // "--help" is taken as the port's value because a value is always the next word. No operand
    // remains, so turning operands off changes nothing here.
    const Reading reading = Read({L"--port", L"--help"}, false);
    ASSERT_TRUE(reading.ok) << Narrow(reading.error);
    EXPECT_EQ(reading.seen, std::vector<std::wstring>{L"--port=--help"});
}

TEST(ReplyCollectorTest, AReplyIsCompleteOnceItEndsInASemicolonAndPrintsOnOneLine)
{
    CReplyCollector reply;
    EXPECT_TRUE(reply.IsEmpty());
    EXPECT_FALSE(reply.IsComplete());
    // IsEmpty stays true after sent text, because only received text counts.
    reply.Append(L"FA;", OutputKind::Sent); // what the tool sent is not part of the reply
    EXPECT_TRUE(reply.IsEmpty());
    reply.Append(L"V1.", OutputKind::Received);
    EXPECT_FALSE(reply.IsComplete());
    // The line break inside the received text is dropped from Line, and the reply is complete
    // because its last character is ';'.
    reply.Append(L"12\n;", OutputKind::Received);
    EXPECT_TRUE(reply.IsComplete());
    EXPECT_EQ(reply.Line(), L"V1.12;");
    // Completeness depends on the last character, not on whether a ';' arrived earlier. Appending
    // "\xB0" after "V1.12;" makes the reply incomplete again.
    reply.Append(L"\xB0", OutputKind::Received);
    EXPECT_FALSE(reply.IsComplete());
    EXPECT_EQ(reply.Line(), L"V1.12;\xB0");
    reply.Clear();
    EXPECT_TRUE(reply.IsEmpty());
}

} // namespace
