/*
 * Writes short messages to "msg.csv" line by line and reads such a file back into a table of
 * cells. Lines are built and taken apart in the line codec, whose current line lives outside this
 * class, so other use of the codec between filling the columns and writing would change the
 * output. Writing goes InitCSV, ExportMsg, ExportMsgItem per message, then Close. Reading goes
 * ImportMsg, then GetMsgCount and GetMsgItem, which work on the stored table without the codec.
 */
#include "app/messages/files/sms_csv_file.h"

#include <cstdio>

#include "app/messages/files/csv_line.h"
#include "app/messages/files/sms_csv_cells.h"
#include "outside/jotter/jotter.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"

using namespace vexa::messages;

CMsgImAndExport::~CMsgImAndExport() {
    Close();
}

bool CMsgImAndExport::Close() {
    if (!file_) {
        return true;
    }
    // fclose writes out what is still buffered, so a full disk may show up here first. The handle
    // is dropped even on failure, as the stream must not be used after fclose.
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool CMsgImAndExport::InitCSV() {
    if (LCSV_Parse(L"", 0) != 1) {
        LOG_Error("call LCSV_Parse failed. %s", "CMsgImAndExport::InitCSV");
        return false;
    }
    return true;
}

bool CMsgImAndExport::CurrentLineBytes(std::string& bytes) {
    // A negative length is the codec's sign of failure and is checked before the text is fetched.
    if (LCSV_GetLineTextLength() < 0) {
        return false;
    }
    bytes = vexa::text::WideToUtf16Le(CurrentLineText() + L"\r\n");
    return true;
}

bool CMsgImAndExport::WriteLine() {
    std::string bytes;
    return file_ && CurrentLineBytes(bytes) &&
           std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool CMsgImAndExport::ExportMsg(const std::wstring& path) {
    // A file still open from an earlier export is closed first; otherwise its handle would be
    // lost.
    Close();
    file_ = std::fopen(vexa::text::WideToUtf8(path).c_str(), "wb");
    if (!file_) {
        LOG_Error("[VSM_ARD]call fileCSV.Open failed. %s", "CMsgImAndExport::ExportMsg");
        return false;
    }
    static const unsigned char kMark[2] = {0xFF, 0xFE};
    if (std::fwrite(kMark, 1, 2, file_) != 2) {
        Close();
        return false;
    }
    for (int column = 0; column < 4; ++column) {
        // The header goes through the same four columns as the messages, so its cells are replaced
        // by those of the first message.
        LCSV_SetColumnText(column, kSmsCsvHeader[column]);
    }
    if (!WriteLine()) {
        Close();
        return false;
    }
    return true;
}

bool CMsgImAndExport::ExportMsgItem(vexa::ShortMsg* message) {
    const std::wstring box = SmsBoxTextForFile(message->GetStatus());
    // All four columns are set for each message, even to an empty text, since the current line
    // still holds the cells of the one before.
    LCSV_SetColumnText(kSmsCsvBox, box.c_str());
    LCSV_SetColumnText(kSmsCsvNumber, message->GetNumber());
    LCSV_SetColumnText(kSmsCsvTime, FormatSmsTime(message->GetDate()).c_str());
    LCSV_SetColumnText(kSmsCsvContent, message->GetMessageW());
    if (!WriteLine()) {
        // With the file closed, WriteLine fails for later messages too, so nothing is appended
        // behind a broken line.
        Close();
        return false;
    }
    return true;
}

bool CMsgImAndExport::CheckHeader(const std::wstring& line) {
    LCSV_Parse(line.c_str(), 0);
    bool accepted = false;
    // One known name is enough, and the time column is not required here, unlike in
    // LocateSmsCsvColumns. The cells are read before LCSV_Release gives up the line.
    for (const std::wstring& cell : CurrentCells()) {
        accepted = accepted || (!cell.empty() && MatchSmsCsvHeader(cell) >= 0);
    }
    LCSV_Release();
    return accepted;
}

void CMsgImAndExport::AddRow(const std::wstring& line) {
    // An empty line adds no row and so does not count as a message.
    if (line.empty()) {
        return;
    }
    LCSV_Parse(line.c_str(), 0);
    rows_.push_back(CurrentCells());
    LCSV_Release();
}

bool CMsgImAndExport::ImportMsg(const std::wstring& path) {
    CCsvFileReaderEx reader;
    if (!reader.SetFilePath(path)) {
        return false;
    }
    // The old table is dropped once the new file is open: a path that cannot be opened leaves it
    // as it was, a bad header leaves it empty.
    rows_.clear();
    std::wstring line;
    if (!reader.GetNextLine(line) || !CheckHeader(line)) {
        return false;
    }
    // On the first pass the line is still the header, which becomes row 0. GetMsgCount and
    // GetMsgItem rely on it being there.
    do {
        AddRow(line);
    } while (reader.GetNextLine(line));
    return true;
}

int CMsgImAndExport::GetMsgCount() const {
    return rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
}

bool CMsgImAndExport::GetMsgItem(vexa::ShortMsg* message, int index) const {
    if (rows_.empty() || index < 0 || index >= GetMsgCount()) {
        return false;
    }
    const Row& header = rows_.front();
    const Row& row = rows_[static_cast<std::size_t>(index) + 1];
    // Cells are assigned by the name in the header, not by position. A column the file lacks
    // leaves that part of the message untouched.
    for (std::size_t column = 0; column < header.size(); ++column) {
        if (header[column].empty()) {
            continue;
        }
        // A row shorter than the header reads empty cells.
        const std::wstring cell = column < row.size() ? row[column] : std::wstring();
        switch (MatchSmsCsvHeader(header[column])) {
            case kSmsCsvBox:
                message->SetStatus(SmsStatusFromBoxText(cell));
                break;
            case kSmsCsvNumber:
                message->SetNumber(cell.c_str());
                if (cell.empty()) {
                    message->SetStatus(vexa::ShortMsg::kDraft);
                }
                break;
            case kSmsCsvTime:
                message->SetDate(ReadSmsTimeOrNow(cell));
                break;
            case kSmsCsvContent:
                message->SetMessage(TrimTrailingSpace(cell).c_str());
                break;
            default:
                break;
        }
    }
    return true;
}
