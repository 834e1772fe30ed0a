// "msg.csv", the SMS CSV file: UTF-16LE with the byte-order mark FF FE, one CSV record per
// line ended by CR LF, the header "Message box,Phone number,Time,Message content" and one
// message per further record. The backup keeps its short messages in it; the message export
// writes its lines the same way.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/short_msg.h"

class CMsgImAndExport {
  public:
    CMsgImAndExport() = default;
    ~CMsgImAndExport();
    CMsgImAndExport(const CMsgImAndExport&) = delete;
    CMsgImAndExport& operator=(const CMsgImAndExport&) = delete;

    // Starts an empty current line in the line codec; the writer ends with LCSV_Release.
    bool InitCSV();
    // Creates or truncates the file and writes the mark and the header line.
    bool ExportMsg(const std::wstring& path);
    // Appends the current line and CR LF, as UTF-16LE, to the open file.
    bool WriteLine();
    // Writes the message's line; a failure closes the file.
    bool ExportMsgItem(vexa::ShortMsg* message);
    // Closes the file; false when its last bytes could not be written.
    bool Close();

    // Reads the whole file into the table; false when it cannot be opened, is empty or does
    // not begin with an SMS CSV header.
    bool ImportMsg(const std::wstring& path);
    // The number of messages read (data rows).
    int GetMsgCount() const;
    // Fills the message from data row `index`; false when no header was read or the row
    // does not exist.
    bool GetMsgItem(vexa::ShortMsg* message, int index) const;

    // The line codec's current line and CR LF as UTF-16LE bytes; false when the codec fails.
    static bool CurrentLineBytes(std::string& bytes);

  private:
    using Row = std::vector<std::wstring>;

    static bool CheckHeader(const std::wstring& line);
    void AddRow(const std::wstring& line);

    std::FILE* file_ = nullptr;
    std::vector<Row> rows_;
};
