/*
 * Keeps a name and a backup time per key in memory and moves them to and from a comma-separated
 * text file. Load fills the map line by line through ParseLine, the setters change only the map,
 * and Save writes all of it, so a change reaches the disk only with a later Save. Getters and
 * setters clean the key with the same FieldText, which lets a key containing a comma be found
 * again.
 */
#include "app/shell/device_name_adapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "outside/jotter/jotter.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace {

constexpr const char* kFileName = "MapInfo.ini";

// Each character is replaced by one space, so the length stays the same: "a,b" becomes "a b".
std::wstring FieldText(std::wstring text) {
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L',' || c == L'\r' || c == L'\n'; },
        L' ');
    return text;
}

}  // namespace

DeviceNameAdapter::DeviceNameAdapter() : path_(vexa::platform::ProgramFile(kFileName)) {}

// The map is not cleared first: lines from the file overwrite equal keys and other entries stay.
void DeviceNameAdapter::Load() {
    // Opened for reading and writing so that a missing file is created, never truncated.
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    close(fd);
    // Binary mode keeps "\r\n" intact for the search below.
    std::ifstream file(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::wstring text = vexa::text::AnsiToWide(bytes);

    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos || end == start) {
            break;
        }
        ParseLine(text.substr(start, end - start));
        start = end + 2;
    }
}

// "K1,Ann,202401020304" gives key "K1", name "Ann" and the digits as time. With one comma the name
// is empty and the rest is the time; with none the key is empty too. A repeated key takes the
// values of its later line.
void DeviceNameAdapter::ParseLine(const std::wstring& line) {
    const std::size_t keyEnd = line.find(L',');
    const std::wstring key = keyEnd == std::wstring::npos ? L"" : line.substr(0, keyEnd);
    const std::wstring rest = keyEnd == std::wstring::npos ? line : line.substr(keyEnd + 1);
    const std::size_t nameEnd = rest.find(L',');
    Entry& entry = entries_[key];
    entry.name = nameEnd == std::wstring::npos ? L"" : rest.substr(0, nameEnd);
    entry.backupTime = nameEnd == std::wstring::npos ? rest : rest.substr(nameEnd + 1);
}

void DeviceNameAdapter::Save() const {
    std::wstring text;
    for (const auto& [key, entry] : entries_) {
        text += key + L"," + entry.name + L"," + entry.backupTime + L"\r\n";
    }
    if (!vexa::platform::AtomicReplaceFileBytes(path_, vexa::text::WideToAnsi(text), 0644)) {
        LOG_Error("Open File MapInfo.ini Failed %s : %d", __FILE__, __LINE__);
    }
}

// A key known only through SetBackupTime returns true with an empty name.
bool DeviceNameAdapter::GetName(const std::wstring& key, std::wstring& name) const {
    const auto found = entries_.find(FieldText(key));
    name = found == entries_.end() ? L"" : found->second.name;
    return found != entries_.end();
}

bool DeviceNameAdapter::GetBackupTime(const std::wstring& key, std::wstring& time) const {
    const auto found = entries_.find(FieldText(key));
    time = found == entries_.end() ? L"" : found->second.backupTime;
    return !time.empty();
}

void DeviceNameAdapter::SetName(const std::wstring& key, const std::wstring& name) {
    entries_[FieldText(key)].name = FieldText(name);
}

void DeviceNameAdapter::SetBackupTime(const std::wstring& key, const std::wstring& time) {
    entries_[FieldText(key)].backupTime = FieldText(time);
}
