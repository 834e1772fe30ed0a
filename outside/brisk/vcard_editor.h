// VCardEditor: one card of a vCard text changed property by property, for a card that another
// program wrote and that must keep everything this suite does not change. The line of a
// changed property is written anew (its group, name and parameters kept but for the encoding
// and character set, its value in the card's own version: escaped for 3.0 and 4.0,
// quoted-printable UTF-8 for 2.1 when it needs more than plain ASCII); new properties go
// before the card's END line; every other byte of the text stays as it was.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outside/brisk/brisk.h"

class BRISK_API VCardEditor {
  public:
    VCardEditor();
    ~VCardEditor();
    VCardEditor(const VCardEditor&) = delete;
    VCardEditor& operator=(const VCardEditor&) = delete;

    // Reads the first card of the text (a UTF-16 text with its byte-order mark is edited in
    // its UTF-8 form); false when the text holds no whole card. Earlier changes are dropped.
    bool Load(std::string_view text);
    // The card as read; the changes below name its entries.
    VCardContact* Card() const;

    // A new value, or new parts, for an entry of Card() that was read from the text (an
    // entry that was not is left alone). Parts beyond the entry's are kept from its line.
    void SetValue(const VCardEntry& entry, std::wstring_view value);
    void SetParts(const VCardEntry& entry, const std::vector<std::wstring>& parts);
    // A new property ("TEL" with the types {"CELL"}), with a plain value or with parts.
    void AddValue(std::string_view name, const std::vector<std::wstring>& types,
                  std::wstring_view value);
    void AddParts(std::string_view name, const std::vector<std::wstring>& types,
                  const std::vector<std::wstring>& parts);

    bool Changed() const { return !replaced_.empty() || !added_.empty(); }
    // The text with the changes.
    std::string Text() const;

  private:
    // The line with the head of the entry's line and the given value text (already escaped
    // for 3.0 or 4.0, still plain for 2.1).
    std::string RewrittenLine(const VCardEntry& entry, const std::wstring& value) const;
    std::string NewLine(std::string head, const std::wstring& value) const;
    std::vector<std::wstring> PartsOfLine(const VCardEntry& entry) const;

    std::string text_;
    VCardList list_;
    std::string lineEnd_ = "\r\n";
    // Line start -> (line end, the line that replaces it).
    std::map<std::size_t, std::pair<std::size_t, std::string>> replaced_;
    std::string added_;
};
