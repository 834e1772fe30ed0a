// The text of one initialisation (INI) file held as its lines, so that a change touches
// only the line it concerns and every other line (comments, blank lines, lines we do not
// understand, their line endings and the file's byte-order mark) is written back byte for
// byte. Names and values are UTF-8 here; the private-profile functions convert.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

class ProfileDocument {
  public:
    // Takes the bytes of a file: UTF-8 with or without a byte-order mark, or UTF-16LE with
    // its byte-order mark (FF FE). Any bytes at all are accepted.
    static ProfileDocument Parse(std::string_view bytes);

    // The file's bytes, in the encoding and with the byte-order mark it was read with.
    std::string Serialize() const;

    // The value of the first line of `key` in the first section named `section` (names
    // compare without regard to the case of Latin letters), blanks around it dropped.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // The key names of the first section named `section`, in file order.
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Replaces the first line of the key, or adds it at the end of the section, or adds
    // the section at the end of the file. Names and value must satisfy IsWritable().
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // Removes every line of the key from the first section of that name. Returns whether
    // anything was removed.
    bool Remove(std::string_view section, std::string_view key);

    // Whether a section, key and value can be written so that they read back as given: no
    // line breaks, a key that is not empty and holds no '=' and does not start like a
    // section or comment line, a section name without ']', no blanks around the names.
    static bool IsWritable(std::string_view section, std::string_view key, std::string_view value);

  private:
    enum class Encoding { kUtf8, kUtf8WithMark, kUtf16LeWithMark };

    struct Line {
        std::string text;    // without its line ending
        std::string ending;  // "\n", "\r\n", "\r" or "" for a last line without one
    };

    struct SectionRange {
        size_t header;  // index of the section line
        size_t end;     // index one past its last line
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<size_t> FindKeyLine(const SectionRange& range, std::string_view key) const;
    std::string NewLineEnding() const;
    void EndLastLine();

    Encoding encoding_ = Encoding::kUtf8;
    std::vector<Line> lines_;
};

}  // namespace vexa::platform
