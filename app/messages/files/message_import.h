// The import runs of the messages page without their windows: an SMS CSV file into the
// phone 30 messages per request, and a ".Mms" file one message per request. The caller
// shows the progress and answers whether to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/media_msg_system.h"
#include "common/package_stream.h"
#include "common/short_msg_system.h"
#include "outside/rowan/rowan.h"

namespace vexa::messages {

inline constexpr std::size_t kSmsImportBatch = 30;

// Where the columns of an SMS CSV file are: box, number, time, content; -1 when missing.
struct SmsCsvColumns {
    int box = -1;
    int number = -1;
    int time = -1;
    int content = -1;
};

// Finds the columns in the header record. Accepted when at least one cell names a column and
// the time column is there.
bool LocateSmsCsvColumns(const std::wstring& header, SmsCsvColumns& columns);

// The message of one record's cells (a missing cell reads empty), or null when the cells of
// all four columns are empty. The message belongs to the caller.
vexa::ShortMsg* SmsCsvRowToShortMsg(vexa::TShortMsgSystem& system,
                                    const std::vector<std::wstring>& cells,
                                    const SmsCsvColumns& columns);

// The records that follow the reader's position (the reader is read on a copy).
int CountSmsCsvRecords(const CCsvFileReaderEx& reader);

// The shared state of a running import.
struct ImportRun {
    int done = 0;          // messages stored on the phone
    bool stopped = false;  // cancelled by the user or the phone went away
    // Shows progress `processed` of the total.
    std::function<void(int processed)> progress;
    // True when the run must stop (the user cancelled, or the session is gone).
    std::function<bool()> shouldStop;
};

// Stores the records after the reader's position.
void ImportSmsCsvRecords(CCsvFileReaderEx& reader, const SmsCsvColumns& columns,
                         vexa::TShortMsgSystem& system, ImportRun& run);

// A ".Mms" file loaded whole: its count and the records after it. Nothing when the file
// cannot be read or is too short for its count.
bool OpenMmsFile(const std::wstring& path, CPackageStream& stream, std::uint32_t& count);

// Reads the next of `remaining` records of a ".Mms" stream into the message; false when the
// rest of the stream cannot hold that many records or this one is short or too long. The
// message's id is cleared: stored again, it takes the id the phone gives it.
bool ReadMmsFileRecord(CPackageStream& stream, std::uint32_t remaining, vexa::MMS& message);

// Stores the count's records of the stream; a record that cannot be read ends the run (the
// rest counts as failed), a record the phone refuses is skipped.
void ImportMmsRecords(CPackageStream& stream, std::uint32_t count, vexa::TMediaMsgSystem& system,
                      ImportRun& run);

}  // namespace vexa::messages
