/*
 * Edits a card by noting changes against byte offsets and merging them with the untouched text at
 * the end. Load keeps a UTF-8 copy and parses that same copy, so the source offsets of the entries
 * point into text_. SetValue and SetParts store rebuilt lines in replaced_ under the offset of the
 * old line, AddValue and AddParts append finished lines to added_, and Text joins the two. Load
 * has to come first, since it fixes the line ending and supplies the card whose version decides
 * the escaping.
 */
#include "outside/brisk/vcard_editor.h"

#include <algorithm>
#include <new>

#include "outside/brisk/vcard_text.h"
#include "outside/brisk/vcard_writer.h"
#include "platform/base/text_convert.h"

namespace {

// The logical line of a property: folds (a line end and one space or tab) taken out, and
// for quoted-printable the soft breaks too.
std::string Unfold(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Index of the LF when a CR LF pair starts here, otherwise the current index, so CR LF and
        // a bare LF share the tests below.
        std::size_t next = i;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            next = i + 1;
        }
        if (raw[next] == '\n') {
            if (next + 1 < raw.size() && (raw[next + 1] == ' ' || raw[next + 1] == '\t')) {
                // Jumps over the line end and the one blank after it: AB, CR LF, a space and CD
                // give ABCD.
                i = next + 1;
                continue;
            }
            if (next + 1 == raw.size()) {
                break;  // the line's own end
            }
        }
        out += raw[i];
    }
    return out;
}

// The logical line split at its colon: head (group, name, parameters) and value.
struct LineParts {
    std::string head;
    std::string value;
};

LineParts SplitLine(std::string_view raw) {
    std::string line = Unfold(raw);
    // A colon inside double quotes belongs to a parameter, so X;P="a:b":c splits into the head
    // X;P="a:b" and the value c.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            return {line.substr(0, i), line.substr(i + 1)};
        }
    }
    // Without a colon the whole line is the head and the value stays empty.
    return {line, {}};
}

bool IsEncodingWord(std::string_view parameter) {
    // These are compared as whole words, so a type that merely begins with B is not taken for an
    // encoding.
    for (std::string_view word : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"}) {
        if (brisk::EqualsNoCase(parameter, word)) {
            return true;
        }
    }
    return brisk::StartsWithNoCase(parameter, "ENCODING=") ||
           brisk::StartsWithNoCase(parameter, "CHARSET=");
}

// What a head says of its value's encoding.
struct ValueForm {
    bool quotedPrintable = false;
    std::string charset;
};

ValueForm FormOf(std::string_view head) {
    ValueForm form;
    const std::vector<std::string_view> pieces = brisk::SplitOutsideQuotes(head, ';');
    // Piece 0 is the group and name, so the parameters start at 1.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view parameter = pieces[i];
        if (brisk::EqualsNoCase(parameter, "QUOTED-PRINTABLE") ||
            brisk::EqualsNoCase(parameter, "ENCODING=QUOTED-PRINTABLE")) {
            form.quotedPrintable = true;
        } else if (brisk::StartsWithNoCase(parameter, "CHARSET=")) {
            form.charset = std::string(parameter.substr(8));
        }
    }
    return form;
}

// The head without its encoding and character set.
std::string PlainHead(std::string_view head) {
    // NewLine chooses the encoding afresh, so the old one must go:
    // TEL;CELL;ENCODING=QUOTED-PRINTABLE comes out as TEL;CELL.
    const std::vector<std::string_view> pieces = brisk::SplitOutsideQuotes(head, ';');
    std::string kept(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!IsEncodingWord(pieces[i])) {
            kept += ';';
            kept += pieces[i];
        }
    }
    return kept;
}

bool IsPlainAscii(std::string_view bytes) {
    // Control characters fail the test too, so a 2.1 value with a line break is written as
    // quoted-printable.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
    });
}

// vCard 2.1 escapes only the separators of structured values.
std::wstring Escape21(std::wstring_view part) {
    std::wstring out;
    for (const wchar_t c : part) {
        // A part a;b becomes a\;b, which keeps its semicolon from being read as the start of the
        // next part.
        if (c == L';' || c == L'\\') {
            out += L'\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

VCardEditor::VCardEditor() = default;
VCardEditor::~VCardEditor() = default;

bool VCardEditor::Load(std::string_view text) {
    replaced_.clear();
    added_.clear();
    try {
        std::string converted;
        text_ = std::string(brisk::Utf8FormOf(text, converted));
    } catch (const std::bad_alloc&) {
        text_.clear();
        return false;
    }
    list_.LoadText(text_);
    lineEnd_ = text_.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // One card read whole is enough, so damage further on in the text does not make Load fail.
    return list_.GetCount() > 0;
}

VCardContact* VCardEditor::Card() const {
    // Null when the list is empty, which is why the callers test it before asking for the version.
    return list_.GetAt(0);
}

// Expects a value already escaped for the card's version and decides only its outer form: folded
// UTF-8 outside 2.1, and for 2.1 plain text or quoted-printable.
std::string VCardEditor::NewLine(std::string head, const std::wstring& value) const {
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    std::string line;
    if (!version21) {
        brisk::AppendFolded(head + ":" + vexa::text::WideToUtf8(value), line, lineEnd_);
        return line;
    }
    const std::string bytes = vexa::text::WideToUtf8(value);
    if (IsPlainAscii(bytes)) {
        return head + ":" + bytes + lineEnd_;
    }
    head += ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8";
    constexpr std::size_t kLineOctets = 75;
    const std::size_t used = head.size() + 1;
    // The first line also carries the head and its colon. For the name N the head is 41
    // characters, so 42 are used and 33 remain. From 71 used characters on, the room is held at 4,
    // which also keeps the unsigned subtraction from wrapping.
    const std::size_t room = used + 4 < kLineOctets ? kLineOctets - used : 4;
    return head + ":" + brisk::EncodeQuotedPrintable(bytes, room, lineEnd_) + lineEnd_;
}

std::string VCardEditor::RewrittenLine(const VCardEntry& entry, const std::wstring& value) const {
    const std::string_view raw = std::string_view(text_).substr(
        entry.SourceBegin(), entry.SourceEnd() - entry.SourceBegin());
    return NewLine(PlainHead(SplitLine(raw).head), value);
}

std::vector<std::wstring> VCardEditor::PartsOfLine(const VCardEntry& entry) const {
    const std::string_view raw = std::string_view(text_).substr(
        entry.SourceBegin(), entry.SourceEnd() - entry.SourceBegin());
    const LineParts line = SplitLine(raw);
    const ValueForm form = FormOf(line.head);
    std::string bytes = line.value;
    if (form.quotedPrintable) {
        for (const char* softBreak : {"=\r\n", "=\n"}) {
            // The search restarts from the front each time and ends because every erase shortens
            // the text.
            for (std::size_t at; (at = bytes.find(softBreak)) != std::string::npos;) {
                bytes.erase(at, std::string_view(softBreak).size());
            }
        }
        bytes = brisk::DecodeQuotedPrintable(bytes);
    }
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    return brisk::SplitValue(brisk::DecodeCharset(bytes, form.charset), L';', !version21);
}

void VCardEditor::SetValue(const VCardEntry& entry, std::wstring_view value) {
    // An empty span or one that runs past the text is ignored, which keeps the substr in
    // RewrittenLine within bounds.
    if (entry.SourceEnd() <= entry.SourceBegin() || entry.SourceEnd() > text_.size()) {
        return;
    }
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    const std::wstring text = version21 ? std::wstring(value) : brisk::EscapeValue(value);
    // The key is the start of the old line, so a second change to the same entry replaces the
    // first.
    replaced_[entry.SourceBegin()] = {entry.SourceEnd(), RewrittenLine(entry, text)};
}

void VCardEditor::SetParts(const VCardEntry& entry, const std::vector<std::wstring>& parts) {
    if (entry.SourceEnd() <= entry.SourceBegin() || entry.SourceEnd() > text_.size()) {
        return;
    }
    // The parts come from the loaded text, not from an earlier change, so a second call for the
    // same entry starts again from the original line.
    std::vector<std::wstring> all = PartsOfLine(entry);
    if (all.size() < parts.size()) {
        // The copy below needs room for all new parts. A line with five parts given two new ones
        // keeps its last three.
        all.resize(parts.size());
    }
    std::copy(parts.begin(), parts.end(), all.begin());
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    std::wstring value;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Each part is escaped before the semicolons go in; escaping the joined text would turn
        // the separators into data.
        value += (i ? L";" : L"") + (version21 ? Escape21(all[i]) : brisk::EscapeValue(all[i]));
    }
    replaced_[entry.SourceBegin()] = {entry.SourceEnd(), RewrittenLine(entry, value)};
}

namespace {

std::string HeadOf(std::string_view name, const std::vector<std::wstring>& types, bool version21) {
    std::string head(name);
    if (!version21) {
        return head + brisk::TypeParams(types);
    }
    for (const std::wstring& type : types) {
        // Version 2.1 takes types as bare words after the name, and a type with no text adds no
        // stray semicolon.
        if (const std::string text = brisk::TypeText(type); !text.empty()) {
            head += ";" + text;
        }
    }
    return head;
}

}  // namespace

void VCardEditor::AddValue(std::string_view name, const std::vector<std::wstring>& types,
                           std::wstring_view value) {
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    // Lines pile up in the order of the calls, and Text writes them out in that order.
    added_ += NewLine(HeadOf(name, types, version21),
                      version21 ? std::wstring(value) : brisk::EscapeValue(value));
}

void VCardEditor::AddParts(std::string_view name, const std::vector<std::wstring>& types,
                           const std::vector<std::wstring>& parts) {
    const bool version21 = Card() != nullptr && Card()->IsVersion21();
    std::wstring value;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        value += (i ? L";" : L"") + (version21 ? Escape21(parts[i]) : brisk::EscapeValue(parts[i]));
    }
    added_ += NewLine(HeadOf(name, types, version21), value);
}

std::string VCardEditor::Text() const {
    const VCardContact* card = Card();
    if (card == nullptr) {
        return text_;
    }
    const std::size_t endLine = card->EndLineOffset();
    std::string out;
    out.reserve(text_.size() + added_.size() + 256);
    std::size_t at = 0;
    // The map runs in ascending order and its offsets refer to the loaded text, so a replacement
    // of another length shifts nothing. With 100 bytes, a line at 10 to 30 replaced and END at 80,
    // the output is bytes 0 to 10, the new line, 30 to 80, the added lines, then 80 to the end.
    for (const auto& [begin, replacement] : replaced_) {
        out.append(text_, at, begin - at);
        out += replacement.second;
        at = replacement.first;
    }
    // The test keeps the unsigned length endLine - at from wrapping.
    if (at <= endLine) {
        out.append(text_, at, endLine - at);
        at = endLine;
    }
    out += added_;
    out.append(text_, at, std::string::npos);
    return out;
}
