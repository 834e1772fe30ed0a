/*
 * Parses vCard text in one forward pass and adds each finished contact to a list. ByteSource
 * yields bytes, turning UTF-16 files into UTF-8 on the way; ReadHeaderText takes a line up to its
 * colon, ParseHeader splits that, and ReadValue streams the rest into a sink that stores, decodes
 * or discards it. Reader drives these line by line, builds the open contact and gives it to the
 * list at its END. Size limits lead to refusals noted on the contact or list, while damaged text
 * stops the reading with false.
 */
#include "outside/brisk/vcard_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_text.h"
#include "platform/base/text_convert.h"

namespace brisk {

// A read of zero bytes is either the end of the file or an error, and only ferror tells which. The
// result ends up in failed_, which Run checks before it reports success.
bool ByteSource::TakeFileBytes(std::size_t count) {
    if (count == 0) {
        failed_ = std::ferror(file_) != 0;
        return false;
    }
    data_ = buffer_;
    end_ = count;
    return true;
}

// Returns false when there is nothing more to give: no file behind the source, an earlier error,
// or the end.
bool ByteSource::Refill() {
    if (!file_ || failed_) {
        return false;
    }
    // Adds the piece just used up to the running offset. It must happen before end_ is cleared, or
    // the positions stored in entries would restart with each piece.
    base_ += end_;
    pos_ = 0;
    end_ = 0;
    // A byte-order mark counts only in the very first read. The bytes FF FE select little-endian
    // and FE FF big-endian; the file is otherwise passed on as it is.
    if (!started_) {
        started_ = true;
        const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, file_);
        if (got >= 2 && buffer_[0] == '\xFF' && buffer_[1] == '\xFE') {
            utf16_ = Utf16::little_endian;
        } else if (got >= 2 && buffer_[0] == '\xFE' && buffer_[1] == '\xFF') {
            utf16_ = Utf16::big_endian;
        } else {
            return TakeFileBytes(got);
        }
        // The bytes after the mark are already read, so they go to pending_ for conversion instead
        // of being lost.
        pending_.assign(buffer_ + 2, got - 2);
    }
    if (utf16_ != Utf16::none) {
        return RefillUtf16();
    }
    return TakeFileBytes(std::fread(buffer_, 1, sizeof buffer_, file_));
}

// Gives out the next piece of a UTF-16 file as UTF-8: whole units only, and never the high
// half of a surrogate pair without its low half.
bool ByteSource::RefillUtf16() {
    for (;;) {
        if (!ended_ && pending_.size() < kUtf16Piece) {
            const std::size_t have = pending_.size();
            pending_.resize(kUtf16Piece);
            const std::size_t got =
                std::fread(pending_.data() + have, 1, kUtf16Piece - have, file_);
            // Cuts the buffer back to the bytes really there after a short read.
            pending_.resize(have + got);
            if (got == 0) {
                ended_ = true;
                failed_ = std::ferror(file_) != 0;
            }
        }
        // Rounds down to whole 2-byte units: with 7 bytes pending, 6 are used and the last waits
        // for its other half.
        std::size_t usable = pending_.size() & ~std::size_t{1};
        // Brings big-endian units into the little-endian order that the conversion expects.
        if (utf16_ == Utf16::big_endian) {
            for (std::size_t i = 0; i < usable; i += 2) {
                std::swap(pending_[i], pending_[i + 1]);
            }
        }
        const auto highHalfAt = [this](std::size_t i) {
            // After the swap the second byte of a unit is the high one. Masked with FC, the values
            // D8 to DB all give D8, which is the range of high surrogates.
            return (static_cast<unsigned char>(pending_[i + 1]) & 0xFC) == 0xD8;
        };
        // Holds the unit back until its low half has been read. At the end of the file none will
        // come, so it is converted as it stands.
        if (!ended_ && usable >= 2 && highHalfAt(usable - 2)) {
            usable -= 2;
        }
        std::string piece;
        if (usable > 0) {
            piece = vexa::text::WideToUtf8(
                vexa::text::Utf16LeToWide(std::string_view(pending_).substr(0, usable)));
        }
        // The swap above covered the held-back unit too, and the next round swaps everything
        // pending again, so it has to be turned back first.
        if (utf16_ == Utf16::big_endian) {
            for (std::size_t i = usable; i + 1 < pending_.size(); i += 2) {
                std::swap(pending_[i], pending_[i + 1]);  // kept as read for the next piece
            }
        }
        pending_.erase(0, usable);
        if (!piece.empty()) {
            piece.copy(buffer_, piece.size());
            data_ = buffer_;
            end_ = piece.size();
            return true;
        }
        // An empty piece alone is not the end: a short read may leave just an odd byte or a
        // held-back half, and then the loop reads on.
        if (ended_ || failed_) {
            return false;
        }
    }
}

namespace {

// Takes an int so that EOF can be passed in; it matches neither character.
bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

bool IsFoldSpace(int c) {
    return c == ' ' || c == '\t';
}

// Consumes the LF of a CR LF line end.
void FinishLineEnd(ByteSource& source, int c) {
    // A CR without LF also ends a line, so the next byte is taken only when it is the LF.
    if (c == '\r' && source.Peek() == '\n') {
        source.Get();
    }
}

// Blanks, and the ^Z and NUL bytes that some programs put after the last card.
bool IsBlank(std::string_view text) {
    // The length 4 is given because the set contains a NUL, where a plain C string would stop. An
    // empty text counts as blank.
    return text.find_first_not_of(std::string_view(" \t\x1A\0", 4)) == std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Needs two characters, so that a lone quote is not taken for both the opening and the closing
// one.
std::string_view Unquote(std::string_view text) {
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// Spelled out as ASCII ranges, so the answer does not depend on the locale.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// A property's name and the parameters that matter here.
struct Header {
    std::string name;  // upper case, without its group
    std::vector<std::string> types;
    std::string encoding;  // upper case
    // Spelled as in the text, and empty when the property names none.
    std::string charset;
    std::string valueType;  // upper case

    bool QuotedPrintable() const { return encoding == "QUOTED-PRINTABLE"; }
    // Both spellings are in upper case because the encoding is stored that way.
    bool Base64() const { return encoding == "B" || encoding == "BASE64"; }
};

// Sorts one parameter into the header. Parameters with other names are ignored, and a later
// encoding, character set or value type replaces an earlier one, while types add up.
void AddParameter(Header& header, std::string_view parameter) {
    parameter = Trim(parameter);
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
        // vCard 2.1 gives encodings and types as bare words.
        const std::string word = UpperAscii(parameter);
        if (word == "QUOTED-PRINTABLE" || word == "BASE64" || word == "8BIT" || word == "7BIT") {
            header.encoding = word;
        } else if (!word.empty()) {
            // A bare word that is no encoding is a type and keeps its own spelling.
            header.types.emplace_back(parameter);
        }
        return;
    }
    const std::string name = UpperAscii(Trim(parameter.substr(0, equals)));
    const std::string_view value = parameter.substr(equals + 1);
    if (name == "TYPE") {
        // The outer quotes come off before the split, so TYPE="home,work" and TYPE=home,work both
        // give two types.
        for (std::string_view type : SplitOutsideQuotes(Unquote(value), ',')) {
            type = Unquote(type);
            if (!type.empty()) {
                header.types.emplace_back(type);
            }
        }
    } else if (name == "ENCODING") {
        header.encoding = UpperAscii(Unquote(value));
    } else if (name == "CHARSET") {
        header.charset = std::string(Unquote(value));
    } else if (name == "VALUE") {
        header.valueType = UpperAscii(Unquote(value));
    }
}

// False for a name that no property can have.
bool ParseHeader(std::string_view text, Header& header) {
    const std::vector<std::string_view> pieces = SplitOutsideQuotes(text, ';');
    std::string_view name = Trim(pieces.front());
    // Everything up to the last dot is a group: item1.TEL is read as TEL.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(dot + 1);
    }
    // An empty or impossible name makes Run give up on the whole text, not just on the line.
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    header.name = UpperAscii(name);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        AddParameter(header, pieces[i]);
    }
    return true;
}

// Where the bytes of a value go, piece by piece.
class ValueSink {
  public:
    virtual ~ValueSink() = default;
    // False stops the reading: the value is beyond its limit or not what it must be.
    virtual bool Append(std::string_view piece) = 0;
    // Takes back the last byte appended (the "=" of a quoted-printable soft line break).
    virtual void DropLastByte() {}
};

// Lets a value be read to its proper end, folds included, when nothing of it is wanted.
class SkipSink : public ValueSink {
  public:
    bool Append(std::string_view) override { return true; }
};

// Keeps at most `limit` bytes of a value and notes whether there was more.
class TextSink : public ValueSink {
  public:
    explicit TextSink(std::size_t limit) : limit_(limit) {}
    // Always returns true, so the rest of a long value is still consumed. With a limit of 10 and 8
    // bytes held, a piece of 5 adds 2 and sets overflowed; a value of exactly 10 fits.
    bool Append(std::string_view piece) override {
        if (text.size() + piece.size() > limit_) {
            text.append(piece.substr(0, limit_ - text.size()));
            overflowed = true;
        } else if (!overflowed) {
            text += piece;
        }
        return true;
    }
    // After an overflow the last byte kept is not the last byte read, so nothing is taken back.
    void DropLastByte() override {
        if (!text.empty() && !overflowed) {
            text.pop_back();
        }
    }
    std::string text;
    bool overflowed = false;

  private:
    std::size_t limit_;
};

// Decodes base64 as it arrives and keeps at most kVCardMaxPhotoBytes of it; beyond, it goes
// on reading (so that the text stays in step) but keeps nothing.
class Base64Sink : public ValueSink {
  public:
    bool Append(std::string_view piece) override {
        if (overflowed) {
            // The text still goes through the decoder, which keeps its state in step for Finish
            // and still reports bad input.
            std::string dropped;
            return decoder_.Feed(piece, dropped);
        }
        if (!decoder_.Feed(piece, bytes)) {
            return false;
        }
        if (bytes.size() > kVCardMaxPhotoBytes) {
            overflowed = true;
            // Swapping with an empty string gives up the large buffer at once, where clear would
            // usually keep its capacity.
            std::string().swap(bytes);
        }
        return true;
    }
    bool Finish() const { return decoder_.Finish(); }
    std::string bytes;
    bool overflowed = false;

  private:
    Base64Decoder decoder_;
};

// A "data:" address: its head up to the comma, then its base64 data decoded as it arrives.
class DataUriSink : public ValueSink {
  public:
    // The head is gathered over several calls because the comma may arrive in a later piece.
    // Values that are not base64 data end in the skip state, where the text is read and nothing is
    // kept.
    bool Append(std::string_view piece) override {
        if (state_ == State::head) {
            const std::size_t comma = piece.find(',');
            head_ += piece.substr(0, comma);
            if (comma == std::string_view::npos) {
                // A long address without a comma is given up here, which bounds the memory the
                // head can take.
                if (head_.size() > 1024) {
                    state_ = State::skip;
                }
                return true;
            }
            state_ =
                StartsWithNoCase(head_, "data:") && head_.size() >= 7 &&
                        EqualsNoCase(std::string_view(head_).substr(head_.size() - 7), ";base64")
                    ? State::data
                    : State::skip;
            // The piece that held the comma may already carry the first data bytes.
            piece = piece.substr(comma + 1);
        }
        return state_ != State::data || data.Append(piece);
    }
    Base64Sink data;

  private:
    enum class State { head, data, skip };
    State state_ = State::head;
    std::string head_;
};

// Reads a value to the end of its logical line: folded lines (a line end followed by a space
// or tab) and quoted-printable soft line breaks continue it.
bool ReadValue(ByteSource& source, bool quotedPrintable, ValueSink& sink) {
    // Bytes are collected here and passed on in blocks, so the sink is not called for each one.
    // The variable last outlives a block, so an equals sign that ends a full block is still
    // recognized at the line end.
    char piece[4096];
    std::size_t used = 0;
    int last = 0;
    for (;;) {
        const int c = source.Get();
        if (c == EOF || IsLineEnd(c)) {
            // Flushed before the soft break is handled, because DropLastByte needs the equals sign
            // to be in the sink already.
            if (used > 0 && !sink.Append(std::string_view(piece, used))) {
                return false;
            }
            used = 0;
            if (c == EOF) {
                return true;
            }
            FinishLineEnd(source, c);
            // Tested before the fold, so a blank at the start of the next quoted-printable line
            // stays part of the value.
            if (quotedPrintable && last == '=') {
                sink.DropLastByte();
                // Forgets the equals sign, or an empty line right after it would look like another
                // soft break.
                last = 0;
                continue;
            }
            if (IsFoldSpace(source.Peek())) {
                // Only the one blank that marks the fold is dropped; further blanks belong to the
                // value.
                source.Get();
                last = 0;
                continue;
            }
            return true;
        }
        piece[used++] = static_cast<char>(c);
        last = c;
        if (used == sizeof piece) {
            if (!sink.Append(std::string_view(piece, used))) {
                return false;
            }
            used = 0;
        }
    }
}

// What a line turned out to be. The value end means that the text ran out before any byte of a new
// line.
enum class HeaderResult { header, blank, no_colon, end, too_long };

// Reads up to the colon that ends a property's name and parameters.
HeaderResult ReadHeaderText(ByteSource& source, std::string& text) {
    // A colon between quotes is part of a parameter and does not end the header. The state carries
    // over folds, so a quoted text may span lines.
    bool quoted = false;
    for (;;) {
        const int c = source.Get();
        if (c == EOF) {
            return text.empty() ? HeaderResult::end
                                : (IsBlank(text) ? HeaderResult::blank : HeaderResult::no_colon);
        }
        if (IsLineEnd(c)) {
            FinishLineEnd(source, c);
            // A blank line is never joined with an indented line after it; only a line with
            // content can be folded.
            if (!IsBlank(text) && IsFoldSpace(source.Peek())) {
                source.Get();
                continue;
            }
            return IsBlank(text) ? HeaderResult::blank : HeaderResult::no_colon;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ':' && !quoted) {
            return HeaderResult::header;
        }
        text += static_cast<char>(c);
        // Bounds the memory spent on a line without a colon. Run treats the result as damage.
        if (text.size() > kMaxHeaderBytes) {
            return HeaderResult::too_long;
        }
    }
}

// The kinds of properties kept, by name.
enum class Target {
    none,
    name,
    formatted_name,
    nickname,
    phonetic_given,
    phonetic_family,
    title,
    birthday,
    org,
    list,
    categories
};

// Ties a property name to its place in the contact. The list member is used only with
// Target::list; the other rows just fill it.
struct PropertyRule {
    const char* name;
    Target target;
    VCardListKind list;
};

// Names are in upper case to match Header::name. Two names may feed one list, as X-GTALK and
// X-GOOGLE-TALK do. A property missing here is skipped, apart from BEGIN, END, VERSION and PHOTO,
// which ReadProperty handles before the lookup.
constexpr PropertyRule kRules[] = {
    {"N", Target::name, vcard_tel},
    {"FN", Target::formatted_name, vcard_tel},
    {"NICKNAME", Target::nickname, vcard_tel},
    {"X-PHONETIC-FIRST-NAME", Target::phonetic_given, vcard_tel},
    {"X-PHONETIC-LAST-NAME", Target::phonetic_family, vcard_tel},
    {"TITLE", Target::title, vcard_tel},
    {"BDAY", Target::birthday, vcard_tel},
    {"ORG", Target::org, vcard_tel},
    {"CATEGORIES", Target::categories, vcard_group},
    {"TEL", Target::list, vcard_tel},
    {"EMAIL", Target::list, vcard_email},
    {"URL", Target::list, vcard_url},
    {"X-URL", Target::list, vcard_url2},
    {"ADR", Target::list, vcard_address},
    {"NOTE", Target::list, vcard_note},
    {"X-AIM", Target::list, vcard_im_aim},
    {"X-MSN", Target::list, vcard_im_msn},
    {"X-YAHOO", Target::list, vcard_im_yahoo},
    {"X-SKYPE", Target::list, vcard_im_skype},
    {"X-SKYPE-USERNAME", Target::list, vcard_im_skype},
    {"X-QQ", Target::list, vcard_im_qq},
    {"X-GOOGLE-TALK", Target::list, vcard_im_google_talk},
    {"X-GTALK", Target::list, vcard_im_google_talk},
    {"X-ICQ", Target::list, vcard_im_icq},
    {"X-JABBER", Target::list, vcard_im_jabber},
};

const PropertyRule* RuleOf(const std::string& name) {
    for (const PropertyRule& rule : kRules) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

void AddTypes(VCardEntry& entry, const Header& header) {
    for (const std::string& type : header.types) {
        // The CHARSET parameter speaks of the value, so the types are decoded without it. AddParam
        // drops repeated types.
        entry.AddParam(DecodeCharset(type, {}).c_str(), 0);
    }
}

// Sets the parts of a structured entry from the pieces of its value.
void SetParts(VCardEntry& entry, const std::vector<std::wstring>& pieces) {
    // Surplus pieces are dropped. Parts without a piece are left unset, so HasPart can tell them
    // from empty ones.
    for (int i = 0; i < entry.PartCount() && i < static_cast<int>(pieces.size()); ++i) {
        entry.SetPart(i, pieces[i].c_str());
    }
    entry.SetPresent(true);
}

// The start of a value for naming it: a few dozen characters, never half of one.
std::wstring StartOf(const std::string& bytes, const std::string& charset) {
    constexpr std::size_t kShownBytes = 120;
    std::size_t cut = std::min(bytes.size(), kShownBytes);
    // Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx. If byte 120 is the
    // second byte of a two-byte character, the cut moves to 119 and leaves that character out.
    while (cut > 0 && cut < bytes.size() &&
           (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return DecodeCharset(std::string_view(bytes).substr(0, cut), charset);
}

// What a kept value costs the list, roughly: its wide text and its entry.
constexpr std::size_t kEntryCost = sizeof(VCardEntry) + 64;

// Holds the state of one pass: the contact being built, how deep contacts are nested, and the
// running costs checked against the limits. An instance serves a single Run, since the list cost
// is never reset.
class Reader {
  public:
    Reader(ByteSource& source, VCardList& list) : source_(source), list_(list) {}

    bool Run() {
        SkipByteOrderMark();
        for (;;) {
            std::string text;
            // Taken before the header is read, so the stored span covers the line from its group
            // or name on.
            lineBegin_ = source_.Offset();
            switch (ReadHeaderText(source_, text)) {
                case HeaderResult::end:
                    // The text may end only between contacts and without a read error; an open
                    // contact means it was cut off.
                    return !card_ && !source_.Failed();
                case HeaderResult::blank:
                    continue;
                case HeaderResult::no_colon:
                    // A stray line inside a contact is passed over; outside one it is damage.
                    if (!card_) {
                        return false;
                    }
                    continue;
                case HeaderResult::too_long:
                    return false;
                case HeaderResult::header:
                    break;
            }
            Header header;
            // Cleared for each property, so an entry from an earlier line never receives the span
            // of this one.
            stored_ = nullptr;
            if (!ParseHeader(text, header) || !ReadProperty(header)) {
                return false;
            }
            if (stored_) {
                // The source now stands behind the line end, folds included. The editor replaces
                // exactly this span with a line that has its own line end.
                stored_->SetSource(lineBegin_, source_.Offset());
            }
        }
    }

  private:
    void SkipByteOrderMark() {
        if (source_.Peek() == 0xEF) {
            source_.Get();
            if (source_.Peek() == 0xBB) {
                source_.Get();
                if (source_.Peek() == 0xBF) {
                    source_.Get();
                }
            }
        }
    }

    // The value as read, quoted-printable decoded, before its character set is applied; false
    // when the text is damaged. A value beyond kVCardMaxValueBytes is cut there and `cut` set.
    bool ReadBytes(const Header& header, std::string& bytes, bool& cut) {
        // The limit applies to the bytes as read, before quoted-printable decoding makes them
        // fewer.
        TextSink sink(kVCardMaxValueBytes);
        if (!ReadValue(source_, header.QuotedPrintable(), sink)) {
            return false;
        }
        bytes = header.QuotedPrintable() ? DecodeQuotedPrintable(sink.text) : std::move(sink.text);
        cut = sink.overflowed;
        return true;
    }

    // Uses the property's own encoding even though the value is dropped; otherwise the lines after
    // a soft break would be parsed as new properties.
    bool Skip(const Header& header) {
        SkipSink sink;
        return ReadValue(source_, header.QuotedPrintable(), sink);
    }

    // Needs an open contact, which ReadProperty has made sure of by then.
    void Refuse(const Header& header, std::wstring start) {
        card_->AddRefusal({header.name, std::move(start)});
    }

    // Room for one more entry of the contact: false (the property refused) beyond
    // kVCardMaxEntries.
    bool RoomForEntry(const Header& header, const std::string& bytes) {
        // Counts accepted properties of the contact, including a repeat of a single-valued one
        // that Store then ignores.
        if (entries_ < kVCardMaxEntries) {
            ++entries_;
            return true;
        }
        Refuse(header, StartOf(bytes, header.charset));
        return false;
    }

    bool ReadProperty(const Header& header) {
        const bool begin = header.name == "BEGIN";
        // Handled before the depth test, so that BEGIN and END inside a nested contact are still
        // counted.
        if (begin || header.name == "END") {
            std::string value;
            bool cut = false;
            return ReadBytes(header, value, cut) && BeginOrEnd(begin, Trim(value));
        }
        // A property outside a contact is damage and stops the reading.
        if (!card_) {
            return false;
        }
        if (depth_ > 1) {
            return Skip(header);  // a contact nested in another (an agent) is passed over
        }
        if (header.name == "VERSION") {
            std::string value;
            bool cut = false;
            if (!ReadBytes(header, value, cut)) {
                return false;
            }
            // Only 2.1 turns the line-break escape off; another version text leaves it on. The
            // choice applies to the values that follow.
            newlines_ = Trim(value) != "2.1";
            card_->SetVersion21(!newlines_);
            return true;
        }
        // Kept apart from the table because the picture is decoded while it is read and has its
        // own, separate limit.
        if (header.name == "PHOTO") {
            return ReadPhoto(header);
        }
        const PropertyRule* rule = RuleOf(header.name);
        if (!rule) {
            return Skip(header);
        }
        std::string bytes;
        bool cut = false;
        if (!ReadBytes(header, bytes, cut)) {
            return false;
        }
        // A cut value is refused as a whole rather than stored short, and the contact goes on with
        // its next property.
        if (cut) {
            Refuse(header, StartOf(bytes, header.charset));
            return true;
        }
        if (RoomForEntry(header, bytes)) {
            Store(*rule, header, DecodeCharset(bytes, header.charset));
        }
        return true;
    }

    // The outermost BEGIN must name VCARD, while nested ones of whatever kind only raise the
    // depth. BEGIN, BEGIN, END, END takes it through 1, 2, 1, 0, and the contact is complete at 0.
    bool BeginOrEnd(bool begin, std::string_view value) {
        const bool vcard = EqualsNoCase(value, "VCARD");
        if (begin) {
            if (!card_) {
                if (!vcard) {
                    return false;
                }
                card_.reset(new (std::nothrow) VCardContact());
                // Each contact starts with the 3.0 and 4.0 rules and fresh counts; only the list
                // cost carries over.
                newlines_ = true;
                depth_ = 1;
                entries_ = 0;
                cardCost_ = 0;
                return card_ != nullptr;
            }
            ++depth_;
            return true;
        }
        if (!card_) {
            return false;
        }
        if (--depth_ == 0) {
            // Set before the contact is handed over. The editor inserts its new lines at this
            // offset.
            card_->SetEndLineOffset(lineBegin_);
            KeepOrRefuseCard();
        }
        return true;
    }

    // A contact that does not fit is dropped and counted, and reading goes on, so a smaller one
    // later may still be kept. Only kept contacts add to the list cost.
    void KeepOrRefuseCard() {
        if (list_.GetCount() >= list_.ContactLimit() ||
            listCost_ + cardCost_ > kVCardMaxListBytes) {
            list_.CountRefusedContact();
            card_.reset();
            return;
        }
        listCost_ += cardCost_;
        // The move leaves card_ null, which tells ReadProperty that the next line is outside a
        // contact.
        list_.Adopt(std::move(card_));
    }

    bool ReadPhoto(const Header& header) {
        VCardEntry* photo = card_->GetPhoto();
        // The first picture stored counts. One that only names an address leaves the entry not
        // present, so a later PHOTO line can still fill it.
        if (!photo || photo->IsPresent()) {
            return Skip(header);
        }
        std::string bytes;
        bool overflowed = false;
        if (header.Base64()) {
            Base64Sink sink;
            // Base64 text may end in an equals sign, so soft line breaks are turned off. Bad data
            // fails the whole reading, not just the picture.
            if (!ReadValue(source_, false, sink) || !sink.Finish()) {
                return false;
            }
            bytes = std::move(sink.bytes);
            overflowed = sink.overflowed;
        } else if (header.valueType.empty() || header.valueType == "URI") {
            DataUriSink sink;
            if (!ReadValue(source_, false, sink) || !sink.data.Finish()) {
                return false;
            }
            bytes = std::move(sink.data.bytes);
            overflowed = sink.data.overflowed;
        } else {
            return Skip(header);
        }
        if (overflowed) {
            // A picture has no readable start to show, so the refusal carries only the property
            // name.
            Refuse(header, {});
        } else if (!bytes.empty()) {
            // The size is added before the move, which leaves the source string without reliable
            // contents.
            cardCost_ += bytes.size() + kEntryCost;
            photo->MutableData() = std::move(bytes);
            photo->SetPresent(true);
            stored_ = photo;
        }
        return true;
    }

    VCardEntry* SingleOf(Target target) {
        switch (target) {
            case Target::name:
                return card_->GetName();
            case Target::formatted_name:
                return card_->GetFormattedName();
            case Target::nickname:
                // A nickname in the text also switches the nickname on for the contact.
                card_->EnableNickname(1);
                return card_->GetNickname();
            case Target::phonetic_given:
                return card_->GetPhoneticGivenName();
            case Target::phonetic_family:
                return card_->GetPhoneticFamilyName();
            case Target::title:
                return card_->GetTitle();
            case Target::birthday:
                return card_->GetBirthday();
            case Target::org:
                return card_->GetOrganization();
            default:
                return nullptr;
        }
    }

    // The cost is added first, so it covers values that are then dropped. It is an estimate for
    // the list limit, not an exact size.
    void Store(const PropertyRule& rule, const Header& header, const std::wstring& value) {
        cardCost_ += value.size() * sizeof(wchar_t) + kEntryCost;
        if (rule.target == Target::categories) {
            for (const std::wstring& name : SplitValue(value, L',', newlines_)) {
                // Empty names between commas are passed over, so a,,b makes two groups.
                VCardEntry* entry = name.empty() ? nullptr : card_->Append(vcard_group);
                if (entry) {
                    entry->SetValue(name.c_str());
                    stored_ = entry;
                }
            }
            return;
        }
        if (rule.target == Target::list) {
            StoreListEntry(rule.list, header, value);
            return;
        }
        VCardEntry* entry = SingleOf(rule.target);
        // The getters create an entry on request, so only IsPresent shows whether the contact
        // already has the property.
        if (!entry || entry->IsPresent()) {
            return;  // the first of a single-valued property counts
        }
        if (entry->PartCount() > 0) {
            // The split has to work on the text while it is still escaped, since unescaping first
            // would make escaped semicolons look like separators.
            SetParts(*entry, SplitValue(value, L';', newlines_));
        } else {
            entry->SetValue(UnescapeValue(value, newlines_).c_str());
        }
        stored_ = entry;
    }

    void StoreListEntry(VCardListKind list, const Header& header, const std::wstring& value) {
        VCardEntry* entry = card_->Append(list);
        if (!entry) {
            // Out of memory for the entry: the property is left out and the reading continues.
            return;
        }
        stored_ = entry;
        AddTypes(*entry, header);
        if (entry->PartCount() > 0) {
            SetParts(*entry, SplitValue(value, L';', newlines_));
            return;
        }
        std::wstring text = UnescapeValue(value, newlines_);
        // The prefix is matched in lower case only, and tel:+123 is stored as +123.
        if (list == vcard_tel && text.size() >= 4 && text.compare(0, 4, L"tel:") == 0) {
            text.erase(0, 4);  // a vCard 4.0 telephone address
        }
        entry->SetValue(text.c_str());
    }

    ByteSource& source_;
    VCardList& list_;
    std::unique_ptr<VCardContact> card_;
    // The number of contacts open at this point: 0 outside, 1 in a contact, more inside nested
    // ones.
    int depth_ = 0;
    // vCard 3.0 and 4.0 escape line breaks as "\n"; 2.1 does not.
    bool newlines_ = true;
    // Where the line being read starts, and the entry it filled (null for none).
    std::size_t lineBegin_ = 0;
    // Borrowed from the open contact, which owns the entry.
    VCardEntry* stored_ = nullptr;
    int entries_ = 0;
    // Estimated bytes of the open contact, moved into listCost_ only when the contact is kept.
    std::size_t cardCost_ = 0;
    std::size_t listCost_ = 0;
};

}  // namespace

// Adds to the list without clearing it; both loaders do that beforehand. Contacts finished before
// a failure stay in the list, while the one still open is discarded with the Reader.
bool ReadVCards(ByteSource& source, VCardList& list) {
    try {
        return Reader(source, list).Run();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace brisk
