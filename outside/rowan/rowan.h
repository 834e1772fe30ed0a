// libRowan, the suite's CSV library: a line codec with one current line per thread and a
// reader of CSV files that hands out one record at a time.
//
// Line codec: LCSV_Parse reads a line into the current line, or with an empty text starts an
// empty line for building; cells are then read and set by index and the line is given back
// as one CSV record (RFC 4180 quoting: a cell's commas, quotes, CR and LF survive a write and
// a read). Every parse or build ends with LCSV_Release. Lengths count wchar_t; a buffer of
// `length` characters receives at most length - 1 of them and a terminating zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#define ROWAN_API __attribute__((visibility("default")))

extern "C" {

// Replaces the current line by the cells of `text` (null or empty: a line without cells).
// `flags` is 0. Returns 1.
ROWAN_API int LCSV_Parse(const wchar_t* text, int flags);
ROWAN_API int LCSV_GetColumnCount();
// The length of cell `column`, 0 for a cell that does not exist.
ROWAN_API int LCSV_GetColumnTextLength(int column);
// Copies cell `column` into the buffer; returns the characters copied (0 for a cell that
// does not exist, which leaves an empty text).
ROWAN_API int LCSV_GetColumnText(int column, wchar_t* buffer, int length);
// Sets cell `column` (null counts as empty), adding empty cells before it when needed.
// Returns 0 for a negative column or one of 2^20 and above, else 1.
ROWAN_API int LCSV_SetColumnText(int column, const wchar_t* text);
// The current line as one CSV record, without a line end.
ROWAN_API int LCSV_GetLineTextLength();
ROWAN_API int LCSV_GetLineText(wchar_t* buffer, int length);
// Ends the current line.
ROWAN_API void LCSV_Release();
}

// Reads a CSV file record by record. The file's text is UTF-8 or UTF-16LE when it starts
// with that byte-order mark; without one it is UTF-8 when the whole file is well-formed UTF-8
// with more than ASCII, and else the ANSI code page (read as GB18030, which holds GBK). The
// choice is made at the first byte beyond ASCII, from there to the end of the file, so that
// ASCII lines before it are read once only. A record ends at a line break outside quotes; a
// line break inside a quoted cell is part of the record, as read. A record that reaches the
// reader's limit (kMaxRecordBytes unless set) is refused, not kept: it is passed over to the
// end of the line where it passed the limit and counted, so that a file without line breaks
// cannot exhaust the memory.
class ROWAN_API CCsvFileReaderEx {
  public:
    static constexpr std::size_t kMaxRecordBytes = 4u << 20;

    CCsvFileReaderEx();
    ~CCsvFileReaderEx();
    // The copy reads the same file on its own, from the position the original has reached.
    CCsvFileReaderEx(const CCsvFileReaderEx& other);
    CCsvFileReaderEx& operator=(const CCsvFileReaderEx& other);

    // Opens the file (a wide path); false when it cannot be opened.
    bool SetFilePath(const std::wstring& path);
    // The next record without its line end; false at the end of the file.
    bool GetNextLine(std::wstring& line);

    // The longest record kept, in bytes of the file (at most kMaxRecordBytes).
    void SetMaxRecordBytes(std::size_t limit);
    // The records refused for their length so far.
    int RefusedRecords() const { return refused_; }

  private:
    enum class Encoding { undecided, ansi, utf8, utf16le };

    void Close();
    void OpenAt(const std::string& path, Encoding encoding, std::int64_t offset);
    void DetectEncoding();
    // Decides between UTF-8 and the ANSI code page from the bytes at `from` to the end.
    void DecideFrom(std::int64_t from);
    // Appends the bytes of one physical line without its LF; false at the end of the file.
    bool ReadPhysicalLine(std::string& bytes, bool& cut);
    int ReadUnit();
    std::wstring Decode(const std::string& bytes) const;

    std::FILE* file_ = nullptr;
    std::string path_;
    Encoding encoding_ = Encoding::undecided;
    std::int64_t offset_ = 0;
    std::size_t maxRecordBytes_ = kMaxRecordBytes;
    int refused_ = 0;
};
