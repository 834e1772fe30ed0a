// CCsvFileReaderEx: physical lines are read as bytes (an LF byte, or the LF unit in UTF-16,
// never occurs inside another character of these encodings), decoded one by one and joined
// while the record's quoting says a line break lies inside a cell.
#include <algorithm>

#include "outside/rowan/csv_record.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"

namespace {

// How much of the file's start decides whether text without a byte-order mark is UTF-8.
constexpr std::size_t kSniffBytes = 64 * 1024;

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

bool HasNonAscii(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

CCsvFileReaderEx::CCsvFileReaderEx() = default;

CCsvFileReaderEx::~CCsvFileReaderEx() {
    Close();
}

CCsvFileReaderEx::CCsvFileReaderEx(const CCsvFileReaderEx& other) {
    OpenAt(other.path_, other.encoding_, other.offset_);
}

CCsvFileReaderEx& CCsvFileReaderEx::operator=(const CCsvFileReaderEx& other) {
    if (this != &other) {
        Close();
        OpenAt(other.path_, other.encoding_, other.offset_);
    }
    return *this;
}

void CCsvFileReaderEx::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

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
    OpenAt(vexa::text::WideToUtf8(path), Encoding::ansi, 0);
    if (!file_) {
        path_.clear();
        return false;
    }
    DetectEncoding();
    return file_ != nullptr;
}

void CCsvFileReaderEx::DetectEncoding() {
    std::string head(kSniffBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file_));
    if (StartsWith(head, "\xEF\xBB\xBF")) {
        encoding_ = Encoding::utf8, offset_ = 3;
    } else if (StartsWith(head, "\xFF\xFE")) {
        encoding_ = Encoding::utf16le, offset_ = 2;
    } else if (HasNonAscii(head) &&
               vexa::text::IsWellFormedUtf8(head, head.size() == kSniffBytes)) {
        encoding_ = Encoding::utf8;
    }
    if (fseeko(file_, offset_, SEEK_SET) != 0) {
        Close();
    }
}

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
        if (bytes.size() >= kMaxRecordBytes) {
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
        case Encoding::ansi:
            break;
    }
    return vexa::text::Gb18030ToWide(bytes);
}

bool CCsvFileReaderEx::GetNextLine(std::wstring& line) {
    line.clear();
    if (!file_) {
        return false;
    }
    rowan::QuoteTracker quotes;
    std::string bytes;
    bool cut = false;
    bool started = false;
    for (;;) {
        const size_t lineStart = bytes.size();
        if (!ReadPhysicalLine(bytes, cut)) {
            return started;
        }
        std::wstring part = Decode(bytes.substr(lineStart));
        if (started) {
            line += L'\n';  // the break inside a quoted cell, after the CR the part kept
        }
        started = true;
        quotes.Feed(part);
        if (cut || !quotes.InsideQuotes() || bytes.size() >= kMaxRecordBytes) {
            if (!part.empty() && part.back() == L'\r') {
                part.pop_back();
            }
            line += part;
            return true;
        }
        line += part;
        quotes.Feed(L"\n");
        // The record's byte count, line break included, bounds what may follow.
        bytes += encoding_ == Encoding::utf16le ? std::string("\n\0", 2) : std::string("\n");
    }
}
