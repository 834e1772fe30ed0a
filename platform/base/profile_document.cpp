/*
 * Holds an INI file as a list of lines, each with its own line ending, so that a change touches
 * only the lines concerned and the rest is written back as it was. Parse turns the supported
 * encodings into UTF-8 lines and remembers which one it met; Serialize reverses that. Lookups and
 * edits interpret the raw lines afresh each time through SectionName and ParseKeyLine, so there is
 * no index to keep in step with the list. Callers check names with IsWritable before Set, which
 * does not check them itself.
 */
#include "platform/base/profile_document.h"

#include "platform/base/text_convert.h"

namespace vexa::platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kBlanks = " \t";

std::string_view TrimLeft(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    // For text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
    // is empty.
    return s.substr(0, s.find_last_not_of(kBlanks) + 1);
}

char FoldCase(char c) {
    // Only A to Z are folded, whatever the locale, so names match the same way on every system.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-8 keeps every byte of a multi-byte character above 0x7F, so folding the Latin letters
// byte by byte never touches another character.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// The name of a section line ("[name]"; a missing closing bracket ends the name at the end
// of the line), or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() != '[') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // Without a ']' find gives npos and substr takes the rest of the line. "[ Net ] x" gives
    // "Net". "[]" gives an empty name but still counts as a section line, so it ends the section
    // before it.
    return Trim(rest.substr(0, rest.find(']')));
}

// Both views point into the parsed line and are valid only while that line is neither changed nor
// moved.
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

// A key line is "name=value" with a name that is not empty; comment lines start with ';'
// or '#'.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() == ';' || rest.front() == '#' || rest.front() == '[') {
        return std::nullopt;
    }
    // The first '=' separates, so "url=a=b" has the name "url" and the value "a=b".
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = Trim(rest.substr(0, equals));
    if (name.empty()) {
        return std::nullopt;
    }
    return KeyLine{name, Trim(rest.substr(equals + 1))};
}

bool HasLineBreakOrNull(std::string_view s) {
    // The length is given because the set itself contains a null, at which a plain literal would
    // end.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string KeyLineText(std::string_view key, std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);
    return text;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
    ProfileDocument document;
    // Declared outside the branch because `bytes` points into it during the loop below. The lines
    // copy their text, so nothing refers to it after the return.
    std::string utf16Converted;
    if (bytes.starts_with(kUtf16LeMark)) {
        document.encoding_ = Encoding::kUtf16LeWithMark;
        utf16Converted = text::WideToUtf8(text::Utf16LeToWide(bytes.substr(kUtf16LeMark.size())));
        bytes = utf16Converted;
    } else if (bytes.starts_with(kUtf8Mark)) {
        document.encoding_ = Encoding::kUtf8WithMark;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    // A line ends with LF, CR LF or a lone CR, so that every ending reads as one.
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        Line line;
        // A last line without an ending keeps an empty one, so Serialize does not add a line
        // break. "a\r\nb" gives "a" with CR LF and "b" with none.
        if (end == std::string_view::npos) {
            line.text = bytes;
            bytes = {};
        } else {
            line.text = bytes.substr(0, end);
            const bool crlf = bytes.substr(end).starts_with("\r\n");
            line.ending = crlf ? "\r\n" : std::string(1, bytes[end]);
            bytes.remove_prefix(end + line.ending.size());
        }
        document.lines_.push_back(std::move(line));
    }
    return document;
}

std::string ProfileDocument::Serialize() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.ending;
    }
    switch (encoding_) {
        case Encoding::kUtf8:
            return text;
        case Encoding::kUtf8WithMark:
            return std::string(kUtf8Mark) + text;
        case Encoding::kUtf16LeWithMark:
            return std::string(kUtf16LeMark) + text::WideToUtf16Le(text::Utf8ToWide(text));
    }
    return text;
}

// The range runs from the section line up to, but not including, the next section line or the end
// of the file. For the lines "[a]", "x=1", "[b]" section "a" is {0, 2}. A later section of the
// same name is not looked at.
std::optional<ProfileDocument::SectionRange> ProfileDocument::FindSection(
    std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (!name || !EqualNoCase(*name, section)) {
            continue;
        }
        size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text)) {
            ++end;
        }
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileDocument::FindKeyLine(const SectionRange& range,
                                                   std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const auto line = ParseKeyLine(lines_[i].text);
        if (line && EqualNoCase(line->name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section,
                                                 std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto index = FindKeyLine(*range, key);
    if (!index) {
        return std::nullopt;
    }
    // FindKeyLine returns only lines that ParseKeyLine accepts, so the result can be used without
    // a test.
    return std::string(ParseKeyLine(lines_[*index].text)->value);
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const auto range = FindSection(section)) {
        for (size_t i = range->header + 1; i < range->end; ++i) {
            if (const auto line = ParseKeyLine(lines_[i].text)) {
                // A key that appears twice is listed twice, though Find gives the value of the
                // first only.
                names.emplace_back(line->name);
            }
        }
    }
    return names;
}

// New lines follow the convention of the file's first line that has an ending; a new file
// gets "\n".
std::string ProfileDocument::NewLineEnding() const {
    for (const Line& line : lines_) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
}

// Needed before appending at the end of the file: after a last line "x=1" without an ending, a new
// "[b]" would otherwise be joined to it as "x=1[b]".
void ProfileDocument::EndLastLine() {
    if (!lines_.empty() && lines_.back().ending.empty()) {
        lines_.back().ending = NewLineEnding();
    }
}

void ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string ending = NewLineEnding();
    const auto range = FindSection(section);
    if (!range) {
        EndLastLine();
        lines_.push_back({"[" + std::string(section) + "]", ending});
        lines_.push_back({KeyLineText(key, value), ending});
        return;
    }
    if (const auto index = FindKeyLine(*range, key)) {
        // The whole text is rebuilt, so indentation and blanks around '=' go and the name takes
        // the caller's spelling; the line ending stays.
        lines_[*index].text = KeyLineText(key, value);
        return;
    }
    // After the section's last line that is not blank, so that blank lines that set the
    // next section apart stay where they are.
    size_t at = range->end;
    // For "[a]", "x=1", an empty line and "[b]", `at` moves from 3 to 2 and the new key lands
    // right below "x=1". Stopping at header + 1 keeps it below the section line even when the
    // section holds only blank lines.
    while (at > range->header + 1 && Trim(lines_[at - 1].text).empty()) {
        --at;
    }
    // Only the last line of the file can lack an ending; without one the inserted key would run on
    // from it.
    if (lines_[at - 1].ending.empty()) {
        lines_[at - 1].ending = ending;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  {KeyLineText(key, value), ending});
}

bool ProfileDocument::Remove(std::string_view section, std::string_view key) {
    const auto range = FindSection(section);
    if (!range) {
        return false;
    }
    // Every line of the key within the section goes, not just the first. Otherwise a duplicate
    // further down would become the first one, and Find would bring the key back with another
    // value.
    bool removed = false;
    size_t end = range->end;
    for (size_t i = range->header + 1; i < end;) {
        const auto line = ParseKeyLine(lines_[i].text);
        if (line && EqualNoCase(line->name, key)) {
            // The next line slides into position i, so i stays and the end moves down by one.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

// Each condition matches a step of the parsing that would change the name: ']' ends a section name
// early, the key "a=b" would read back as "a", and a key starting with ';', '#' or '[' would make
// a comment or a section line. Removal passes an empty value, so only the names count there.
bool ProfileDocument::IsWritable(std::string_view section, std::string_view key,
                                 std::string_view value) {
    const bool sectionOk = !section.empty() && Trim(section) == section &&
                           !HasLineBreakOrNull(section) && section.find(']') == section.npos;
    const bool keyOk = !key.empty() && Trim(key) == key && !HasLineBreakOrNull(key) &&
                       key.find('=') == key.npos && key.front() != '[' && key.front() != ';' &&
                       key.front() != '#';
    return sectionOk && keyOk && !HasLineBreakOrNull(value);
}

}  // namespace vexa::platform
