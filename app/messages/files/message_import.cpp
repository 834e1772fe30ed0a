/*
 * Turns the text records of an SMS CSV file and the binary records of a ".Mms" file into messages
 * and hands them to the phone's message systems. For SMS the caller reads the header record,
 * locates the columns from it and runs the import from the same reader position. For MMS it opens
 * the stream, which leaves the position just behind the count, and runs the import from there.
 * Both runs work through one ImportRun: they add to its done count, report progress and ask it
 * whether to stop. Records that failed are not listed; they show as the difference between the
 * total and done.
 */
#include "app/messages/files/message_import.h"

#include <memory>

#include "app/files/backup/mms_record.h"
#include "app/files/backup/record_stream_file.h"
#include "app/messages/files/csv_line.h"
#include "app/messages/files/sms_csv_cells.h"
#include "common/mms.h"
#include "korlib/data/record_reader.h"

namespace vexa::messages {
namespace {

// The -1 of a missing column is tested before the cast, which would turn it into a huge index.
std::wstring CellAt(const std::vector<std::wstring>& cells, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < cells.size()
               ? cells[static_cast<std::size_t>(column)]
               : std::wstring();
}

// Stores the batch; it is emptied either way, and messages the phone did not keep are freed.
void StoreBatch(std::vector<vexa::ShortMsg*>& batch, vexa::TShortMsgSystem& system, ImportRun& run,
                int& processed) {
    if (batch.empty()) {
        return;
    }
    // The size is kept because the batch is already cleared when it is added to processed.
    const int size = static_cast<int>(batch.size());
    // On success the pointers are left to the system; on failure they still belong to this run and
    // are deleted. Either way the batch counts as processed, so the progress moves on after a
    // refused request too.
    if (system.AddShortMsgs(batch)) {
        run.done += size;
    } else {
        for (vexa::ShortMsg* message : batch) {
            delete message;
        }
    }
    batch.clear();
    processed += size;
    if (run.progress) {
        run.progress(processed);
    }
}

bool MustStop(const ImportRun& run) {
    return run.shouldStop && run.shouldStop();
}

}  // namespace

bool LocateSmsCsvColumns(const std::wstring& header, SmsCsvColumns& columns) {
    columns = SmsCsvColumns{};
    // The order follows the values of SmsCsvColumnKind, box 0 to content 3, because the matched
    // kind is used as the index. A new kind needs its place in both.
    int* const byKind[4] = {&columns.box, &columns.number, &columns.time, &columns.content};
    bool recognised = false;
    LCSV_Parse(header.c_str(), 0);
    const std::vector<std::wstring> cells = CurrentCells();
    LCSV_Release();
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const int kind = cells[index].empty() ? kSmsCsvNone : MatchSmsCsvHeader(cells[index]);
        if (kind >= 0) {
            *byKind[kind] = static_cast<int>(index);
            recognised = true;
        }
    }
    return recognised && columns.time >= 0;
}

vexa::ShortMsg* SmsCsvRowToShortMsg(vexa::TShortMsgSystem& system,
                                    const std::vector<std::wstring>& cells,
                                    const SmsCsvColumns& columns) {
    const std::wstring box = CellAt(cells, columns.box);
    const std::wstring number = TrimTrailingSpace(CellAt(cells, columns.number));
    const std::wstring time = TrimTrailingSpace(CellAt(cells, columns.time));
    const std::wstring content = TrimTrailingSpace(CellAt(cells, columns.content));
    if (box.empty() && number.empty() && time.empty() && content.empty()) {
        return nullptr;
    }
    // Without a box column a message is a draft, as an unknown box text is.
    vexa::ShortMsg::Status status = SmsStatusFromBoxText(box);
    // A message without a number becomes a draft even when its box text says inbox or sent.
    if (number.empty()) {
        status = vexa::ShortMsg::kDraft;
    }
    vexa::ShortMsg* message = system.NewShortMsg();
    message->SetNumber(number.c_str());
    message->SetDate(ReadSmsTimeOrNow(time));
    message->SetMessage(content.c_str());
    message->SetStatus(status);
    return message;
}

int CountSmsCsvRecords(const CCsvFileReaderEx& reader) {
    CCsvFileReaderEx counter(reader);
    int total = 0;
    std::wstring line;
    while (counter.GetNextLine(line)) {
        ++total;
    }
    return total;
}

void ImportSmsCsvRecords(CCsvFileReaderEx& reader, const SmsCsvColumns& columns,
                         vexa::TShortMsgSystem& system, ImportRun& run) {
    std::vector<vexa::ShortMsg*> batch;
    int processed = 0;
    std::wstring line;
    while (reader.GetNextLine(line)) {
        LCSV_Parse(line.c_str(), 0);
        const std::vector<std::wstring> cells = CurrentCells();
        LCSV_Release();
        if (vexa::ShortMsg* message = SmsCsvRowToShortMsg(system, cells, columns)) {
            batch.push_back(message);
        } else {
            ++processed;  // an empty record counts among the failed ones
        }
        // The batch counts messages, not records. With one empty record among the second thirty
        // messages, processed goes from 30 to 61: 1 for the empty record and 30 for the batch.
        if (batch.size() == kSmsImportBatch) {
            StoreBatch(batch, system, run, processed);
        }
        // Asked once per record, after a full batch has gone out. The messages still waiting are
        // stored before the return; without that they would be neither on the phone nor freed.
        if (!run.stopped && MustStop(run)) {
            StoreBatch(batch, system, run, processed);
            run.stopped = true;
            return;
        }
    }
    StoreBatch(batch, system, run, processed);
}

bool OpenMmsFile(const std::wstring& path, CPackageStream& stream, std::uint32_t& count) {
    count = 0;
    if (LoadStreamFromFile(stream, path) != 1) {
        return false;
    }
    RecordReader reader(stream);
    std::int32_t declared = 0;
    if (!reader.Int32(declared)) {
        return false;
    }
    // A negative number in the file becomes a very large count here. It is not judged until the
    // records are read, where the rest of the stream has to have room for it.
    count = static_cast<std::uint32_t>(declared);
    return true;
}

bool ReadMmsFileRecord(CPackageStream& stream, std::uint32_t remaining, vexa::MMS& message) {
    // Every record still to come needs its fixed fields: a file that lies about its count or
    // a length ends here.
    if (!RecordReader(stream).CanHold(remaining, vexa::backup::kMinMmsRecord)) {
        return false;
    }
    // A record that leaves the position where it was counts as unreadable, so the reading cannot
    // go on without using up the stream.
    const std::size_t before = stream.GetPosition();
    if (!vexa::backup::ReadMmsRecord(stream, message) || stream.HasReadPastEnd() ||
        stream.GetPosition() == before) {
        return false;
    }
    message.SetId(0);
    return true;
}

void ImportMmsRecords(CPackageStream& stream, std::uint32_t count, vexa::TMediaMsgSystem& system,
                      ImportRun& run) {
    for (std::uint32_t index = 0; index < count; ++index) {
        // The pointer owns the message until the phone has taken it, so an unreadable or refused
        // one is freed on leaving this pass of the loop.
        std::unique_ptr<vexa::MMS> message(system.NewMMS());
        // The current record is included in the remaining ones: with a count of 3 and index 1,
        // room for 2 records is required.
        if (!ReadMmsFileRecord(stream, count - index, *message)) {
            return;  // the rest counts as failed
        }
        message->Unpack();
        if (!system.AddMMS(message.get())) {
            continue;
        }
        // Ownership is given up after AddMMS has succeeded; released earlier, a refused message
        // would leak.
        message.release();
        ++run.done;
        // Progress here is the number of stored messages. A refused record does not advance it,
        // unlike in the SMS run, where failed records are counted in.
        if (run.progress) {
            run.progress(run.done);
        }
        if (!run.stopped && MustStop(run)) {
            run.stopped = true;
            return;
        }
    }
}

}  // namespace vexa::messages
