// The message export of the page without its windows: the selected short messages to
// "<name>.CSV" in the SMS CSV format and the selected multimedia messages to "<name>.Mms".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/media_msg_system.h"
#include "common/short_msg_system.h"

namespace vexa::messages {

// One selected message of the page.
struct MessageSelection {
    std::uint64_t id = 0;
    int isMms = 0;  // 1 multimedia message, 0 short message
};

struct ExportResult {
    int smsWritten = 0;
    int mmsWritten = 0;
    int skipped = 0;      // ids no longer cached and short messages of an unknown status
    bool failed = false;  // a file could not be written
};

// The chosen path without its extension (everything from the last "." of the name).
std::wstring ExportBasePath(const std::wstring& chosen);
// The files the export of this selection writes: base + ".CSV" when it holds short
// messages, base + ".Mms" when it holds multimedia messages.
std::vector<std::wstring> ExportFileNames(const std::wstring& base,
                                          const std::vector<MessageSelection>& selection);

// Writes the files (each replaced only once whole). A ".CSV" without a written message is
// not left behind. The cached messages are not changed, but bodies not yet loaded are
// fetched from the phone.
ExportResult ExportMessages(const std::vector<MessageSelection>& selection,
                            const std::wstring& base, vexa::TShortMsgSystem* sms,
                            vexa::TMediaMsgSystem* mms);

}  // namespace vexa::messages
