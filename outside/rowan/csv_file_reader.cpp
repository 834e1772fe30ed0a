// CCsvFileReaderEx: physical lines are read as bytes (an LF byte, or the LF unit in UTF-16,
// never occurs inside another character of these encodings), decoded one by one and joined
// while the record's quoting says a line break lies inside a cell.
#include <algorithm>

#include "outside/rowan/csv_record.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"

namespace {

// The piece of the file that deciding the encoding reads at once.
constexpr std::size_t kScanBytes = 64 * 1024;

// compare takes at most the bytes there are, so a text shorter than the prefix simply doesn't
// match.
bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and never pass
// the comparison.
bool HasNonAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The bytes at the end of a piece that may start a UTF-8 sequence the next piece finishes.
std::size_t OpenSequenceBytes(std::string_view bytes) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back
        }
        // The lead byte gives the length of its sequence. A piece ending in E4 BD finds E4 at back
        // 2 with length 3, so 2 bytes are held over; with E4 BD A0 the sequence is complete and
        // nothing is.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

CCsvFileReaderEx::CCsvFileReaderEx() = default;

CCsvFileReaderEx::~CCsvFileReaderEx() {
    Close();
}

// The copy opens the file itself and goes on at the same byte with the encoding already settled,
// so the two readers advance independently. If the file can't be opened again, the copy reads
// nothing.
CCsvFileReaderEx::CCsvFileReaderEx(const CCsvFileReaderEx& other)
    : maxRecordBytes_(other.maxRecordBytes_), refused_(other.refused_) {
    OpenAt(other.path_, other.encoding_, other.offset_);
}

CCsvFileReaderEx& CCsvFileReaderEx::operator=(const CCsvFileReaderEx& other) {
    if (this != &other) {
        Close();
        maxRecordBytes_ = other.maxRecordBytes_;
        refused_ = other.refused_;
        OpenAt(other.path_, other.encoding_, other.offset_);
    }
    return *this;
}

void CCsvFileReaderEx::SetMaxRecordBytes(std::size_t limit) {
    // The limit can be lowered but never raised above kMaxRecordBytes.
    maxRecordBytes_ = std::min(limit, kMaxRecordBytes);
}

void CCsvFileReaderEx::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Overwrites file_ without closing it, so callers close first or start with none. An empty path
// opens nothing, and a failed seek leaves the reader closed.
void CCsvFileReaderEx::OpenAt(const std::string& path, Encoding encoding, std::int64_t offset) {
    path_ = path;
    encoding_ = encoding;
    offset_ = offset;
    if (path.empty()) {
        return;
    }
    file_ = std::fopen(path.c_str(), "rbe");
    if (file_ && fseeko(file_, offset, SEEK_SET) != 0) {
        Close();
    }
}

bool CCsvFileReaderEx::SetFilePath(const std::wstring& path) {
    Close();
    refused_ = 0;
    OpenAt(vexa::text::WideToUtf8(path), Encoding::undecided, 0);
    if (!file_) {
        // Without a path, a copy of this reader won't try to open the file either.
        path_.clear();
        return false;
    }
    DetectEncoding();
    return file_ != nullptr;
}

// Skips a byte order mark and takes the encoding from it. Without one the encoding stays undecided
// and offset_ stays 0, so the seek goes back to the start. A file shorter than three bytes just
// gives a shorter head.
void CCsvFileReaderEx::DetectEncoding() {
    std::string head(3, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file_));
    if (StartsWith(head, "\xEF\xBB\xBF")) {
        encoding_ = Encoding::utf8, offset_ = 3;
    } else if (StartsWith(head, "\xFF\xFE")) {
        encoding_ = Encoding::utf16le, offset_ = 2;
    }
    if (fseeko(file_, offset_, SEEK_SET) != 0) {
        Close();
    }
}

// Settles on UTF-8 only if everything from this position to the end is well formed, and on ansi
// otherwise. Earlier lines were pure ASCII and need no second look.
void CCsvFileReaderEx::DecideFrom(std::int64_t from) {
    encoding_ = Encoding::ansi;
    if (fseeko(file_, from, SEEK_SET) != 0) {
        Close();
        return;
    }
    bool wellFormed = true;
    std::string piece;
    std::string carried;
    for (;;) {
        piece.resize(kScanBytes);
        piece.resize(std::fread(piece.data(), 1, piece.size(), file_));
        // The empty last piece still gets the carried bytes, and none are held back then. A
        // sequence cut off by the end of the file is therefore checked and makes the text ansi.
        const bool last = piece.empty();
        piece.insert(0, carried);
        const std::size_t open = last ? 0 : OpenSequenceBytes(piece);
        carried = piece.substr(piece.size() - open);
        piece.resize(piece.size() - open);
        if (!vexa::text::IsWellFormedUtf8(piece)) {
            wellFormed = false;
            break;
        }
        if (last) {
            break;
        }
    }
    if (wellFormed) {
        encoding_ = Encoding::utf8;
    }
    // Returns to offset_, which lies after the line already read, not to where the scan began.
    if (fseeko(file_, offset_, SEEK_SET) != 0) {
        Close();
    }
}

// offset_ counts the bytes consumed, which is what copies and DecideFrom seek by. UTF-16 is read
// in pairs, low byte first, so 0A 4E becomes 0x4E0A and isn't mistaken for a line break.
int CCsvFileReaderEx::ReadUnit() {
    const int first = getc_unlocked(file_);
    if (first == EOF) {
        return EOF;
    }
    ++offset_;
    if (encoding_ != Encoding::utf16le) {
        return first;
    }
    const int second = getc_unlocked(file_);
    if (second == EOF) {
        return EOF;  // an odd last byte is dropped
    }
    ++offset_;
    return first | (second << 8);
}

// Appends to what the record already holds and leaves the LF out. A last line without LF still
// counts as a line; false means that nothing was left to read.
bool CCsvFileReaderEx::ReadPhysicalLine(std::string& bytes, bool& cut) {
    bool readAny = false;
    for (;;) {
        const int unit = ReadUnit();
        if (unit == EOF) {
            return readAny;
        }
        readAny = true;
        if (unit == '\n') {
            return true;
        }
        // Past the limit the rest of the line is read but not stored, so memory stays bounded and
        // the next read starts on a new line.
        if (bytes.size() >= maxRecordBytes_) {
            cut = true;
            continue;
        }
        bytes += static_cast<char>(unit & 0xFF);
        if (encoding_ == Encoding::utf16le) {
            bytes += static_cast<char>(unit >> 8);
        }
    }
}

std::wstring CCsvFileReaderEx::Decode(const std::string& bytes) const {
    switch (encoding_) {
        case Encoding::utf8:
            return vexa::text::Utf8ToWide(bytes);
        case Encoding::utf16le:
            return vexa::text::Utf16LeToWide(bytes);
        case Encoding::undecided:  // only ASCII so far: every choice reads it alike
        case Encoding::ansi:
            break;
    }
    return vexa::text::Gb18030ToWide(bytes);
}

bool CCsvFileReaderEx::GetNextLine(std::wstring& line) {
    for (;;) {
        line.clear();
        if (!file_) {
            return false;
        }
        rowan::QuoteTracker quotes;
        std::string bytes;
        bool cut = false;
        bool started = false;
        for (;;) {
            // Marks where this physical line begins, in the buffer so that only the new part is
            // decoded, and in the file so that DecideFrom can start there.
            const size_t lineStart = bytes.size();
            const std::int64_t fileStart = offset_;
            if (!ReadPhysicalLine(bytes, cut)) {
                if (!started) {
                    return false;
                }
                break;
            }
            if (encoding_ == Encoding::undecided &&
                HasNonAscii(std::string_view(bytes).substr(lineStart))) {
                DecideFrom(fileStart);
                if (!file_) {
                    return false;
                }
            }
            std::wstring part = Decode(bytes.substr(lineStart));
            if (started) {
                line += L'\n';  // the break inside a quoted cell, after the CR the part kept
            }
            started = true;
            quotes.Feed(part);
            // With the lines a,"b and c",d the first leaves the quotes open, so the second is
            // joined to it after a line break. A record beyond the limit stops here even inside
            // quotes.
            if (cut || !quotes.InsideQuotes() || bytes.size() >= maxRecordBytes_) {
                // Only the CR that belongs to the record's own line end is removed; one before a
                // break inside a cell stays.
                if (!part.empty() && part.back() == L'\r') {
                    part.pop_back();
                }
                line += part;
                break;
            }
            line += part;
            quotes.Feed(L"\n");
            // The record's byte count, line break included, bounds what may follow.
            bytes += encoding_ == Encoding::utf16le ? std::string("\n\0", 2) : std::string("\n");
        }
        // The limit itself is already too much: with a limit of 10, a record of 9 bytes is
        // returned and one of 10 is counted as refused, and the outer loop goes on to the next.
        if (!cut && bytes.size() < maxRecordBytes_) {
            return true;
        }
        ++refused_;  // beyond the limit: passed over
    }
}
