// One reply of the module gathered for a script: complete once it ends in ";".
#pragma once
#include <string>
#include <string_view>

#include "ui/CommandTesterRules.h"

// Takes the received text the Command Tester would show (carriage returns already left out) and
// ignores sent text. A reply may come in any number of pieces.
class CReplyCollector : public ICommandOutput {
public:
    void Append(std::wstring_view text, OutputKind kind) override
    {
        if (kind == OutputKind::Received)
            text_ += text;
    }
    void Clear() { text_.clear(); }
    bool IsEmpty() const { return text_.empty(); }
    // The characters received so far, one a byte.
    size_t Length() const { return text_.size(); }
    // The module ends every answer with ";".
    bool IsComplete() const { return !text_.empty() && text_.back() == L';'; }
    // The reply on one line: line feeds left out, so that a script reads one reply per line.
    std::wstring Line() const
    {
        std::wstring line;
        for (wchar_t c : text_)
            if (c != L'\n')
                line.push_back(c);
        return line;
    }

private:
    std::wstring text_;
};
