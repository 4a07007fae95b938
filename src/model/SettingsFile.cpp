// The settings file as a document: lines parsed and kept, values found, changed and added, written back.
#include "model/SettingsFile.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds only the ASCII letters A to Z, so every name comparison in Find, HasSection,
// InsertionPoint and Set ignores ASCII case and nothing else.
wchar_t FoldCase(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The length check comes first, so "Port" and "Ports" differ at once; names of equal length match
// letter by letter after folding, so "TRACE" matches "Trace".
bool SameName(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

} // namespace

// The line starts as Kind::Other with its raw text and the running section, and becomes a Section
// or a Value only when fully read; every early return keeps it as text to be written back
// unchanged.
CSettingsFile::Line CSettingsFile::ParseLine(std::string_view text, const std::wstring& section)
{
    Line line;
    line.text = std::string(text);
    line.section = section;
    std::string_view body = text;
    // The CR is dropped only for parsing; line.text keeps it, which is how CR LF lines keep their
    // CR through Serialize.
    if (!body.empty() && body.back() == '\r')
        body.remove_suffix(1);
    size_t start = 0;
    while (start < body.size() && IsSettingsBlank(body[start]))
        ++start;
    body.remove_prefix(start);

    if (!body.empty() && body[0] == '[') {
        std::string_view inner = body;
        while (!inner.empty() && IsSettingsBlank(inner.back()))
            inner.remove_suffix(1);
        // At least one character must sit between the brackets once trailing blanks are stripped,
        // so "[]" and "[Window" stay Other lines.
        if (inner.size() < 3 || inner.back() != ']')
            return line;
        std::wstring name;
        if (!DecodeSettingsSection(inner.substr(1, inner.size() - 2), name))
            return line;
        line.kind = Kind::Section;
        line.section = name;
        return line;
    }

    std::wstring name;
    size_t pos = 0;
    // An '@' in place of a quoted name leaves the name empty.
    if (!body.empty() && body[0] == '@') {
        pos = 1;
    } else {
        if (!ReadSettingsName(body, pos, name))
            return line;
    }
    while (pos < body.size() && IsSettingsBlank(body[pos]))
        ++pos;
    // A name that is not followed, after blanks, by '=' leaves the line as Other.
    if (pos >= body.size() || body[pos] != '=')
        return line;
    Value value;
    if (!ParseSettingsValue(body.substr(pos + 1), value))
        return line;
    line.kind = Kind::Value;
    line.name = std::move(name);
    line.value = std::move(value);
    return line;
}

// Lines are split on LF only, and each one gets the section found so far. The loop stops once the
// text is empty, so "a\nb" gives two lines and "a\n" gives one line, not a final empty one.
CSettingsFile CSettingsFile::Parse(std::string_view text)
{
    CSettingsFile file;
    // A byte-order mark is not part of the first line; it is written back as it was found.
    file.byteOrderMark_ = text.starts_with(kByteOrderMark);
    if (file.byteOrderMark_)
        text.remove_prefix(kByteOrderMark.size());
    std::wstring section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view lineText = text.substr(0, end);
        Line line = ParseLine(lineText, section);
        // Only a header that parses changes the running section; the lines after a damaged header
        // stay in the previous section.
        if (line.kind == Kind::Section)
            section = line.section;
        file.lines_.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return file;
}

std::string CSettingsFile::Serialize() const
{
    std::string out(byteOrderMark_ ? kByteOrderMark : std::string_view());
    for (const Line& line : lines_) {
        out += line.text;
        out.push_back('\n');
    }
    return out;
}

const CSettingsFile::Value* CSettingsFile::Find(std::wstring_view section, std::wstring_view name) const
{
    // The search runs from the end, so of two entries with one name the later one is returned.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->kind == Kind::Value && SameName(it->section, section) && SameName(it->name, name))
            return &it->value;
    }
    return nullptr;
}

bool CSettingsFile::HasSection(std::wstring_view section) const
{
    // The empty section is the key itself, which always exists.
    if (section.empty())
        return true;
    // A subkey's own subkey ("Window\\Sub") implies the subkey, as in the registry.
    return std::any_of(lines_.begin(), lines_.end(), [section](const Line& line) {
        if (line.kind == Kind::Other)
            return false;
        const std::wstring_view name = line.section;
        // The size check keeps name[section.size()] in range; "Window" matches "Window\Sub" but
        // not "Windows".
        return SameName(name, section) || (name.size() > section.size() && name[section.size()] == L'\\' &&
                                           SameName(name.substr(0, section.size()), section));
    });
}

// Returns the index just after the section's last header or value line, so a new value goes below
// the existing ones; with the header at 3 and values at 4 and 5 the point is 6.
size_t CSettingsFile::InsertionPoint(std::wstring_view section, bool& found) const
{
    found = false;
    size_t point = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind != Kind::Other && SameName(line.section, section)) {
            found = true;
            point = i + 1;
        }
    }
    // A named section with no lines gives found false, so Set appends a header; the key's own
    // section is always found.
    if (found || !section.empty())
        return point;
    // The key's own values come before the first section; keep a blank line before it.
    size_t first = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section) {
            first = i;
            break;
        }
    }
    // Steps back over blank lines before the first header, so with a comment, a blank and then
    // [Window] a new key value goes at index 1, above the blank.
    while (first > 0 && lines_[first - 1].kind == Kind::Other && OnlyBlanksFrom(lines_[first - 1].text, 0))
        --first;
    found = true;
    return first;
}

bool CSettingsFile::Set(std::wstring_view section, std::wstring_view name, uint32_t type, const uint8_t* data,
                        size_t size)
{
    // Checks both names before any change, so a refused Set leaves the document as it was.
    if (!IsValidSettingsName(name) || !IsValidSettingsSection(section))
        return false;
    Value value{type, std::vector<uint8_t>(data, data + size)};
    // Rewrites the last matching line, the one Find returns, using that line's own spelling of the
    // name.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->kind == Kind::Value && SameName(it->section, section) && SameName(it->name, name)) {
            it->text = FormatSettingsValueLine(it->name, value);
            it->value = std::move(value);
            return true;
        }
    }
    Line line;
    line.kind = Kind::Value;
    line.section = std::wstring(section);
    line.name = std::wstring(name);
    line.text = FormatSettingsValueLine(name, value);
    line.value = std::move(value);

    bool found = false;
    const size_t point = InsertionPoint(section, found);
    if (found) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(point), std::move(line));
        return true;
    }
    // Adds a blank line before a new header unless the file already ends with one; the blank takes
    // the section of the line above it.
    if (!lines_.empty() && !OnlyBlanksFrom(lines_.back().text, 0)) {
        Line blank;
        blank.section = lines_.back().section;
        lines_.push_back(std::move(blank));
    }
    Line header;
    header.kind = Kind::Section;
    header.section = std::wstring(section);
    header.text = FormatSettingsSectionLine(section);
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return true;
}

std::vector<CSettingsFile::Entry> CSettingsFile::Entries() const
{
    // Entries with one name are all listed, in file order, unlike Find.
    std::vector<Entry> entries;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Value)
            entries.push_back({line.section, line.name, line.value});
    }
    return entries;
}

size_t CSettingsFile::OtherLineCount() const
{
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.kind == Kind::Other; }));
}
