// The text forms of the settings file's parts: quoted names, section headers and typed values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A value as the registry keeps it: its type and its bytes.
struct SettingsValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    bool operator==(const SettingsValue&) const = default;
};

// The forms, as a registry export writes them:
//     "Port"                 a name: UTF-8 in quotes, with \\ and \" escaped; @ is the unnamed value
//     "/dev/ttyUSB0"         REG_SZ whose text the quoted form carries exactly
//     dword:00000001         REG_DWORD of 4 bytes
//     hex:01,02              REG_BINARY
//     hex(2):41,00,00,00     any type N, and a REG_SZ the quoted form cannot carry (a control
//                            character, a zero inside, an unpaired surrogate, no final zero)
//     [Window\Sub]           a section: the subkey path, its parts split by one backslash
// Reading is strict: text that is not valid UTF-8 or holds a control character is no name and no
// text, so the caller keeps its line as it stands rather than guess at it.

// Space and tab, the blanks a line may have around its parts.
bool IsSettingsBlank(char c);
bool OnlyBlanksFrom(std::string_view text, size_t pos);

// Whether the name or section can be written in these forms (no control character or unpaired
// surrogate; a section also has no ']' and no empty part). The empty section is the key itself.
bool IsValidSettingsName(std::wstring_view name);
bool IsValidSettingsSection(std::wstring_view section);

// The quoted name at text[pos]; `pos` moves past its closing quote. False (`name` undefined)
// when there is none, its escapes are damaged, or it is not a valid name.
bool ReadSettingsName(std::string_view text, size_t& pos, std::wstring& name);
// The section named between a header's brackets; false when it is not a valid section.
bool DecodeSettingsSection(std::string_view inner, std::wstring& section);
// The value after a line's '=' (blanks around it allowed); false when no form matches it all.
bool ParseSettingsValue(std::string_view text, SettingsValue& value);

// The line for a value and the header line for a section, both valid (see above).
std::string FormatSettingsValueLine(std::wstring_view name, const SettingsValue& value);
std::string FormatSettingsSectionLine(std::wstring_view section);
