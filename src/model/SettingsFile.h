// The settings file as a document: sections of typed values, kept line by line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/SettingsValueSyntax.h"

// The file reads like a registry export (the forms are in SettingsValueSyntax.h):
//     "Port"="/dev/ttyUSB0"
//     "Trace"=dword:00000001
//     [Window]                       the values after it belong to the subkey "Window"
// Values before the first section belong to the key itself (section ""). Subkeys of subkeys are
// written "[Window\Sub]". Names of values and sections are compared without regard to ASCII case;
// of two entries with one name the later counts, as an import would leave it.
//
// Parsing never fails: a line that cannot be read (comments, blanks, damaged lines) is kept as it
// is and written back unchanged, and so is every line that was not changed (and a UTF-8 byte-order
// mark), so the file's order and anything a person wrote into it survive a rewrite. Serialize ends
// every line with LF; lines read with CR LF keep their CR.
class CSettingsFile {
public:
    using Value = SettingsValue;
    struct Entry {
        std::wstring section;
        std::wstring name;
        Value value;
    };

    static CSettingsFile Parse(std::string_view text);
    std::string Serialize() const;

    // The value named `name` in `section`; null when there is none.
    const Value* Find(std::wstring_view section, std::wstring_view name) const;
    // Whether the section (or a section below it) has a header or a value in the file.
    bool HasSection(std::wstring_view section) const;
    // Replaces the value's line, or adds one at the end of its section (the section is added at the
    // end of the file when it has none). False when the name or section cannot be written in this
    // form (a control character, or a ']' or an empty part in a section name).
    bool Set(std::wstring_view section, std::wstring_view name, uint32_t type, const uint8_t* data, size_t size);

    // Every value line that was read or set, in file order.
    std::vector<Entry> Entries() const;
    // The number of kept lines that are not sections or values (comments, blanks, damaged lines).
    size_t OtherLineCount() const;

private:
    enum class Kind { Other, Section, Value };
    struct Line {
        Kind kind = Kind::Other;
        std::string text;     // as read (without the line end), or as written for a changed value
        std::wstring section; // Section: its name; Value: the section it belongs to
        std::wstring name;
        Value value;
    };

    static Line ParseLine(std::string_view text, const std::wstring& section);
    size_t InsertionPoint(std::wstring_view section, bool& found) const;

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
};
