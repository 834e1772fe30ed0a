/*
 * Collects usage events in a local text file and posts them over HTTP to an address read from a
 * settings file. The exported functions share one library object and return 1 or 0. Initialization
 * sets the paths and must come first, as the recording and upload calls fail without it. Events
 * are appended as lines stamped with the time; an action upload sends the file's content and then
 * cuts off what was sent, while a start upload sends only the latest host description. Two mutexes
 * keep recording possible while an upload waits on the network.
 */
#include "outside/tallyo/tallyo.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "outside/tallyo/upload_address.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace {

constexpr char kEventsFileName[] = "TallyoEvents.txt";
constexpr char kSettingsFileName[] = "Tallyo.ini";
// Past this size the local file starts over, so that a machine that never uploads does not
// collect statistics without end.
constexpr off_t kEventsFileLimit = 1024 * 1024;
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kUploadTimeoutSeconds = 30;

// Where both mutexes are needed, uploadMutex comes first; the opposite order in one function could
// deadlock with the others. Calls that only record take mutex alone and so do not wait for a
// transfer.
struct Library {
    std::mutex mutex;        // guards the fields below and the events file
    std::mutex uploadMutex;  // one upload at a time; taken before mutex
    bool initialized = false;
    std::string eventsPath;
    std::string uploadAddress;
    std::optional<std::string> hostLine;  // the latest host description, as written
};

Library& TheLibrary() {
    static Library library;
    return library;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A fixed-size ANSI field as UTF-8, with line breaks and tabs turned into blanks.
template <std::size_t Size>
std::string FieldText(const char (&field)[Size]) {
    // The field may fill its array without a terminating zero, so the search for its end stops at
    // Size.
    const std::string ansi(field, strnlen(field, Size));
    std::string text = vexa::text::WideToUtf8(vexa::text::AnsiToWide(ansi));
    for (char& c : text) {
        // Tabs separate the fields and a line feed ends the entry, so neither may occur in a
        // value. Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and would be blanked as well.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return text;
}

// The account and the proxy fields stay out: they carry a login token and credentials.
std::string HostLine(const UsageHostInfo& info) {
    return "host\tmodel=" + FieldText(info.phoneModel) +
           "\tfirmware=" + FieldText(info.firmwareVersion) +
           "\tplatform=" + FieldText(info.platformType) + "\tproduct=" + FieldText(info.productId) +
           "\tversion=" + FieldText(info.programVersion) + "\tdevice=" + FieldText(info.deviceId);
}

// Called with library.mutex held. An entry is the time, a tab, the line and a line feed. The size
// is tested before writing, so the file may pass the limit by one entry; the next call then opens
// it with w, which empties it, instead of a.
bool AppendLine(const Library& library, const std::string& line) {
    struct stat status {};
    const bool tooLarge =
        stat(library.eventsPath.c_str(), &status) == 0 && status.st_size > kEventsFileLimit;
    FILE* file = std::fopen(library.eventsPath.c_str(), tooLarge ? "we" : "ae");
    if (!file) {
        return false;
    }
    const std::string text = TimeStamp() + "\t" + line + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show only here.
    return std::fclose(file) == 0 && written;
}

// A file that cannot be opened reads as empty, which the action upload takes as nothing to send.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, std::string_view content) {
    FILE* file = std::fopen(path.c_str(), "we");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

// Reporting fewer bytes than were given would make libcurl abort the transfer; without a callback
// it would write the reply to standard output.
size_t DiscardReply(char*, size_t size, size_t count, void*) {
    return size * count;
}

bool Post(const std::string& address, const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kUploadTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer, so body must live until the transfer is over. The same holds
    // for the header list, which is freed after the perform call.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardReply);
    long status = 0;
    const bool sent = curl_easy_perform(curl) == CURLE_OK &&
                      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // A completed transfer is not enough: a 404 or 500 reply also gives CURLE_OK, so the status
    // must lie in 200 to 299. Redirects are not followed by default, so a 302 counts as failure.
    return sent && status >= 200 && status < 300;
}

// Runs an export's body; nothing is thrown across the library's boundary.
template <typename Body>
int Guarded(Body&& body) {
    try {
        return body() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

// May be called again: it reads the settings anew and drops the host description. The flag is set
// last, so if a first call throws on the way, the library stays uninitialized.
int tlyo_initialize(void) {
    return Guarded([] {
        Library& library = TheLibrary();
        std::lock_guard lock(library.mutex);
        library.eventsPath = vexa::platform::ProgramFile(kEventsFileName);
        library.uploadAddress =
            vexa::tallyo::ReadUploadAddress(vexa::platform::ProgramFile(kSettingsFileName));
        library.hostLine.reset();
        library.initialized = true;
        return true;
    });
}

int tlyo_hostinfo(const UsageHostInfo* info) {
    return Guarded([info] {
        Library& library = TheLibrary();
        std::lock_guard lock(library.mutex);
        if (!library.initialized || !info) {
            return false;
        }
        // Kept before the file is written, so a start upload can send the description even when
        // the append fails.
        library.hostLine = HostLine(*info);
        return AppendLine(library, *library.hostLine);
    });
}

int tlyo_record(int event) {
    return Guarded([event] {
        Library& library = TheLibrary();
        std::lock_guard lock(library.mutex);
        return library.initialized && AppendLine(library, "event\t" + std::to_string(event));
    });
}

int tlyo_uploadstart(void) {
    return Guarded([] {
        Library& library = TheLibrary();
        std::lock_guard uploadLock(library.uploadMutex);
        std::string address;
        // The lock on mutex ends with the inner block, before Post, which may take up to 30
        // seconds. Address and host line are copied out for that reason.
        std::string body = "kind=start\n";
        {
            std::lock_guard lock(library.mutex);
            if (!library.initialized) {
                return false;
            }
            address = library.uploadAddress;
            if (library.hostLine) {
                body += *library.hostLine + "\n";
            }
        }
        // Without an address nothing is sent and the call still succeeds.
        return address.empty() || Post(address, body);
    });
}

int tlyo_uploadaction(void) {
    return Guarded([] {
        Library& library = TheLibrary();
        // Held to the end, so no second upload can send the same lines or cut the file in between,
        // and uninitializing waits until this one is done.
        std::lock_guard uploadLock(library.uploadMutex);
        std::string address;
        std::string pending;
        {
            std::lock_guard lock(library.mutex);
            if (!library.initialized) {
                return false;
            }
            address = library.uploadAddress;
            if (address.empty()) {
                return true;
            }
            pending = ReadFile(library.eventsPath);
        }
        if (pending.empty()) {
            return true;
        }
        // On failure the file is left as it is, so the same lines go out with the next attempt.
        if (!Post(address, "kind=action\n" + pending)) {
            return false;
        }
        // Lines recorded while the upload ran stay for the next one.
        std::lock_guard lock(library.mutex);
        const std::string now = ReadFile(library.eventsPath);
        // The file may have started over at its size limit during the upload, and then no longer
        // begins with what was sent. If 300 bytes were sent and the file now has 340 with the same
        // start, the last 40 stay; if the start differs, all of it stays.
        const bool sameStart = now.compare(0, pending.size(), pending) == 0;
        return WriteFile(library.eventsPath,
                         sameStart ? std::string_view(now).substr(pending.size()) : now);
    });
}

// Gives 0 when the library was not initialized. The events file is not touched, so its lines
// remain for an upload after the next initialization.
int tlyo_uninitialize(void) {
    return Guarded([] {
        Library& library = TheLibrary();
        std::lock_guard uploadLock(library.uploadMutex);
        std::lock_guard lock(library.mutex);
        const bool wasInitialized = library.initialized;
        library.initialized = false;
        library.hostLine.reset();
        library.uploadAddress.clear();
        return wasInitialized;
    });
}

}  // extern "C"
