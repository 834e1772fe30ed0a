/*
 * Exports selected messages into up to two files next to each other: text messages as CSV lines,
 * multimedia messages as a counted record stream. ExportMessages builds each file completely in
 * memory before saving it, handling the CSV first and stopping there if it fails. The builders
 * look each selected id up in its message system and count what was written or skipped in the
 * shared ExportResult, whose counts also decide whether the CSV is saved.
 */
#include "app/messages/files/message_export.h"

#include <algorithm>

#include "app/files/backup/mms_record.h"
#include "app/files/backup/record_stream_file.h"
#include "app/messages/files/sms_csv_cells.h"
#include "app/messages/files/sms_csv_file.h"
#include "common/mms.h"
#include "common/package_stream.h"
#include "outside/jotter/jotter.h"
#include "outside/rowan/rowan.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"

namespace vexa::messages {
namespace {

constexpr std::uint8_t kMmsDraftBox = 3;

bool HasKind(const std::vector<MessageSelection>& selection, int isMms) {
    return std::any_of(selection.begin(), selection.end(),
                       [isMms](const MessageSelection& entry) { return entry.isMms == isMms; });
}

// Sets the cells of the current line and appends it; false when the codec fails.
bool AppendLine(std::string& file, const std::wstring (&cells)[4]) {
    if (LCSV_Parse(L"", 0) != 1) {
        LOG_Error("call LCSV_Parse failed. %s", "CMsgImportAndExport::ExportSmsCSVAndMms");
        return false;
    }
    for (int column = 0; column < 4; ++column) {
        LCSV_SetColumnText(column, cells[column].c_str());
    }
    std::string bytes;
    const bool ok = CMsgImAndExport::CurrentLineBytes(bytes);
    LCSV_Release();
    file += bytes;
    return ok;
}

// The ".CSV" file's bytes; false when the codec failed.
bool BuildSmsCsv(const std::vector<MessageSelection>& selection, vexa::TShortMsgSystem& system,
                 std::string& file, ExportResult& result) {
    // The UTF-16 little-endian byte-order mark. The assignment also discards anything the string
    // held before.
    file = "\xFF\xFE";
    const std::wstring header[4] = {kSmsCsvHeader[0], kSmsCsvHeader[1], kSmsCsvHeader[2],
                                    kSmsCsvHeader[3]};
    if (!AppendLine(file, header)) {
        return false;
    }
    for (const MessageSelection& entry : selection) {
        if (entry.isMms) {
            continue;
        }
        vexa::ShortMsg* message = system.FindShortMsgById(entry.id);
        // A message that is no longer found and one whose status has no box text both end up
        // without a box, and both count as skipped.
        const std::optional<std::wstring> box =
            message ? SmsBoxTextForExport(message->GetStatus()) : std::nullopt;
        if (!box) {
            ++result.skipped;
            continue;
        }
        const std::wstring cells[4] = {*box, message->GetNumber(),
                                       FormatSmsTime(message->GetDate()), message->GetMessageW()};
        if (!AppendLine(file, cells)) {
            return false;
        }
        ++result.smsWritten;
    }
    return true;
}

// The ".Mms" stream: the count of the records written, then the records.
void BuildMmsFile(const std::vector<MessageSelection>& selection, vexa::TMediaMsgSystem& system,
                  CPackageStream& file, ExportResult& result) {
    // The count stands in front of the records but is known only after the walk, so they are
    // collected separately. With 5 selected and 1 not found, the file starts with 4.
    CPackageStream records;
    for (const MessageSelection& entry : selection) {
        if (!entry.isMms) {
            continue;
        }
        vexa::MMS* message = system.FindMMSById(entry.id);
        if (!message) {
            ++result.skipped;
            continue;
        }
        // Without attachment data the content is loaded first, so that the record is written from
        // a filled message.
        if (message->GetAffixSize() == 0) {
            system.LoadContent(message);
        }
        // Waiting and failed messages go into the file as drafts; the phone's copy keeps its
        // box.
        const std::uint8_t box =
            message->GetBox() == 4 || message->GetBox() == 5 ? kMmsDraftBox : message->GetBox();
        vexa::backup::WriteMmsRecord(records, *message, box);
        ++result.mmsWritten;
    }
    file.WriteInt32(result.mmsWritten);
    file.Write(records.GetBuffer(), records.GetLength());
}

}  // namespace

std::wstring ExportBasePath(const std::wstring& chosen) {
    const std::size_t slash = chosen.find_last_of(L'/');
    const std::size_t dot = chosen.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return chosen;
    }
    return chosen.substr(0, dot);
}

// The suffixes must stay the same as those in ExportMessages, or the names given here will not be
// the files written.
std::vector<std::wstring> ExportFileNames(const std::wstring& base,
                                          const std::vector<MessageSelection>& selection) {
    std::vector<std::wstring> names;
    if (HasKind(selection, 0)) {
        names.push_back(base + L".CSV");
    }
    if (HasKind(selection, 1)) {
        names.push_back(base + L".Mms");
    }
    return names;
}

// A null system passes over its kind of message without setting failed.
ExportResult ExportMessages(const std::vector<MessageSelection>& selection,
                            const std::wstring& base, vexa::TShortMsgSystem* sms,
                            vexa::TMediaMsgSystem* mms) {
    ExportResult result;
    if (HasKind(selection, 0) && sms) {
        std::string file;
        if (!BuildSmsCsv(selection, *sms, file, result)) {
            result.failed = true;
            return result;
        }
        // With no message written the content is only the mark and the header line, and no CSV is
        // saved.
        if (result.smsWritten > 0 && !vexa::platform::AtomicReplaceFileBytes(
                                         vexa::text::WideToUtf8(base + L".CSV"), file, 0644)) {
            LOG_Error("[VSM_ARD]call fileCSV.Open failed. %s",
                      "CMsgImportAndExport::ExportSmsCSVAndMms");
            result.failed = true;
            result.smsWritten = 0;
            return result;
        }
    }
    if (HasKind(selection, 1) && mms) {
        CPackageStream file;
        BuildMmsFile(selection, *mms, file, result);
        // The stream holds at least the count at this point, so a length of 0 afterwards can only
        // come from the save. A failure here leaves the CSV already saved, and its count, in
        // place.
        SaveStreamToFile(file, base + L".Mms");
        if (file.GetLength() != 0) {  // the stream keeps its bytes when the file was not written
            result.failed = true;
            result.mmsWritten = 0;
        }
    }
    return result;
}

}  // namespace vexa::messages
