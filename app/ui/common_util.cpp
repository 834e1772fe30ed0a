/*
 * Turns paths, sizes and store addresses into other texts, and does the file work around them:
 * finding free names, moving files and fetching the revision list. The path functions work on the
 * text alone, while the unique-name functions probe the disk through FileExists until a candidate
 * is free. The token functions cut an address at its first "?" and share one splitter, so that
 * setting, removing and reading the token agree on what a piece of the query is. The download goes
 * through a replace step, which puts the new list in place only after the fetch and the closing of
 * the stream have both succeeded. Program folder and version are computed on first use and kept
 * for the life of the process.
 */
#include "app/ui/common_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "app/ui/web_transfer.h"
#include "common/settings_records.h"
#include "outside/jotter/jotter.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/file_version.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "settings/QLM.h"

namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// Setting, removing and reading the token compare with this one key, exactly and with case, so a
// change here leaves tokens already stored in addresses unrecognised.
constexpr wchar_t kTokenKey[] = L"tivola-token";
constexpr char kRevisionListPath[] = "/d/files/mobivane/PhoneZunari/PhoneVersionRevise.txt";

// The last "\" of a path, else its last "/".
std::wstring::size_type LastSeparator(const std::wstring& path) {
    // A backslash wins even when a "/" comes after it: in "C:\x/y.txt" the split is at index 2, so
    // GetFileTitle gives "x/y".
    const auto backslash = path.rfind(L'\\');
    return backslash != std::wstring::npos ? backslash : path.rfind(L'/');
}

// Title and extension as the unique-name functions split them: at the last "." of the
// whole path; without a dot the whole path is the title.
std::pair<std::wstring, std::wstring> SplitAtLastDot(const std::wstring& path) {
    const auto dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return {path, std::wstring()};
    return {path.substr(0, dot), path.substr(dot)};
}

// Puts the number between title and extension: {"/d/song", ".mp3"} with 2 gives "/d/song(2).mp3".
std::wstring Numbered(const std::pair<std::wstring, std::wstring>& parts, int n) {
    return parts.first + L"(" + std::to_wstring(n) + L")" + parts.second;
}

// Counts up from 1 and takes the first gap, so with "a(1).txt" and "a(3).txt" on disk the answer
// is "a(2).txt". Nothing is created here; the name is free at the moment of the check.
std::wstring FirstFreeNumbered(const std::wstring& path) {
    const auto parts = SplitAtLastDot(path);
    for (int n = 1;; ++n) {
        std::wstring candidate = Numbered(parts, n);
        if (!CCommonUtil::FileExists(candidate))
            return candidate;
    }
}

// The buffer has room for the two formats used by FormatSize: even the largest 64-bit byte count
// is a number of 14 digits in MB.
std::wstring Printf(const wchar_t* format, double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), format, value);
    return buffer;
}

// The query of an address as an ordered map: empty pieces and pieces starting with "="
// are dropped, a piece without "=" has an empty value, the first value of a key wins.
// The pieces of an address's query between its "&"s, empty ones included.
std::vector<std::wstring> QueryPieces(const std::wstring& query) {
    std::vector<std::wstring> pieces;
    std::wstring::size_type start = 0;
    // The test is "<=" so that a trailing "&" still yields its empty last piece: "a=1&" gives
    // "a=1" and "". The last piece sets start to size + 1, which ends the loop; an empty query
    // gives one empty piece.
    while (start <= query.size()) {
        auto end = query.find(L'&', start);
        if (end == std::wstring::npos)
            end = query.size();
        pieces.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::map<std::wstring, std::wstring> QueryMap(const std::wstring& query) {
    std::map<std::wstring, std::wstring> pairs;
    for (const std::wstring& piece : QueryPieces(query)) {
        if (piece.empty() || piece.front() == L'=')
            continue;
        const auto equals = piece.find(L'=');
        if (equals == std::wstring::npos) {
            // emplace leaves an existing key alone, which is what makes the first value win:
            // "k=1&k=2" keeps "1". GetUrlToken stops at the first match for the same result.
            pairs.emplace(piece, std::wstring());
        } else {
            // Split at the first "=", so a value may hold more of them: "k=a=b" gives key "k" and
            // value "a=b".
            pairs.emplace(piece.substr(0, equals), piece.substr(equals + 1));
        }
    }
    return pairs;
}

// A text setting of the download server; empty when it cannot be read.
std::string DownloadSetting(int (*get)(wchar_t*, int)) {
    wchar_t buffer[1024] = L"";
    return get(buffer, static_cast<int>(std::size(buffer))) ? WideToUtf8(buffer) : std::string();
}

vexa::app::DownloadServer ConfiguredDownloadServer() {
    std::string base = DownloadSetting(QLM_GetDownloadServerUrl);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return {base, DownloadSetting(QLM_GetDownloadRefererUrl)};
}

}  // namespace

std::wstring CCommonUtil::GetFileTitle(const std::wstring& path) {
    const auto separator = LastSeparator(path);
    std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
    const auto dot = name.rfind(L'.');
    // A dot at the front belongs to the name: ".profile" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (dot != std::wstring::npos && dot != 0)
        name.resize(dot);
    return name;
}

// Keeps the separator at the end, so a file name can be appended directly; a path without a
// separator gives an empty text.
std::wstring CCommonUtil::GetFolderPart(const std::wstring& path) {
    const auto separator = LastSeparator(path);
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring CCommonUtil::GetExtension(const std::wstring& path) {
    const auto dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot);
}

// A path ending in "." has the extension ".", which becomes empty here, the same answer as for a
// path without a dot.
std::wstring CCommonUtil::GetExtensionNoDot(const std::wstring& path) {
    const std::wstring extension = GetExtension(path);
    return extension.empty() ? extension : extension.substr(1);
}

int CCommonUtil::CountDots(const std::wstring& text) {
    int dots = 0;
    for (wchar_t c : text)
        dots += c == L'.';
    return dots;
}

std::wstring CCommonUtil::DriveLetterText(int index) {
    return std::wstring(1, static_cast<wchar_t>(L'A' + index));
}

bool CCommonUtil::FileExists(const std::wstring& path) {
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
    // existing and its name is not taken for free.
    return !path.empty() && ::lstat(WideToUtf8(path).c_str(), &info) == 0;
}

bool CCommonUtil::IsFileInUse(const std::wstring& path) {
    vexa::platform::UniqueFd fd(::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    // A shared lock is refused while another holder has an exclusive one, and LOCK_NB makes that
    // an immediate answer instead of a wait. The lock taken for the test goes away when fd closes
    // its descriptor at the end of the function.
    return !fd.valid() || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0;
}

std::uint64_t CCommonUtil::GetFileByteSize(const std::wstring& path) {
    struct stat info {};
    // 0 stands both for an empty file and for one that cannot be examined. Unlike FileExists, this
    // follows symbolic links to the file they name.
    if (::stat(WideToUtf8(path).c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::wstring CCommonUtil::GetMyDocumentsPath() {
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    // A relative value is ignored and the folder under the home folder used instead; without a
    // home folder the result is empty.
    if (documents != nullptr && documents[0] == '/')
        return Utf8ToWide(documents);
    const std::string home = vexa::platform::HomeFolder();
    return home.empty() ? std::wstring() : Utf8ToWide(home + "/Documents");
}

std::wstring CCommonUtil::GetUniquePath(const std::wstring& path) {
    return FileExists(path) ? FirstFreeNumbered(path) : path;
}

void CCommonUtil::MakeUniquePathInPlace(std::wstring& path) {
    path = GetUniquePath(path);
}

// Numbers the name even when the given path is free, unlike GetUniquePath. A folder is not split
// at its dot: "v1.2" becomes "v1.2(1)" as a folder but "v1(1).2" as a file.
std::wstring CCommonUtil::MakeUniqueFileName(const std::wstring& path, bool isFolder) {
    const auto parts = isFolder ? std::make_pair(path, std::wstring()) : SplitAtLastDot(path);
    for (int n = 1;; ++n) {
        std::wstring candidate = Numbered(parts, n);
        if (!FileExists(candidate))
            return candidate;
    }
}

void CCommonUtil::MoveAsideExisting(const std::wstring& path) {
    if (!FileExists(path))
        return;
    // The path is known to exist here, so GetUniquePath gives a numbered name and the rename frees
    // the original one. A failure is logged and the file stays where it was; the caller gets no
    // result to test.
    const std::wstring aside = GetUniquePath(path);
    if (std::rename(WideToUtf8(path).c_str(), WideToUtf8(aside).c_str()) != 0) {
        LOG_Error("[CCommonUtil] moving an existing file aside failed.%s:%d", __FILE__, __LINE__);
    }
}

// target is a copy, so the number added to it stays unknown to the caller. The answer is 1 for
// success and 0 when the rename fails, for instance between two file systems, which rename cannot
// cross.
int CCommonUtil::RenameToUnique(const std::wstring& source, std::wstring target) {
    MakeUniquePathInPlace(target);
    return std::rename(WideToUtf8(source).c_str(), WideToUtf8(target).c_str()) == 0 ? 1 : 0;
}

// The unit is chosen before rounding: 1023 gives "1023 B", 1536 gives "1.5 KB", and 1048575 still
// counts as KB and rounds to "1024.0 KB".
std::wstring CCommonUtil::FormatSize(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_wstring(bytes) + L" B";
    if (bytes < 1048576)
        return Printf(L"%.01f KB", static_cast<double>(bytes) / 1024.0);
    return Printf(L"%.01f MB", static_cast<double>(bytes) / 1048576.0);
}

std::wstring CCommonUtil::FormatPercent(double fraction) {
    // Cut, not rounded, so that 0.999 shows "99%" and "100%" appears only once the product reaches
    // 100.
    return std::to_wstring(static_cast<long long>(std::trunc(fraction * 100.0))) + L"%";
}

std::wstring CCommonUtil::QueryIeProxyServer() {
    return vexa::net::SystemProxyServer();
}

vexa::net::ProxySettings CCommonUtil::GetProxySettings() {
    return vexa::net::ProgramProxySettings();
}

bool CCommonUtil::DownloadVersionRevise(const std::wstring& localPath) {
    const vexa::app::DownloadServer server = ConfiguredDownloadServer();
    if (server.baseAddress.empty()) {
        LOG_Error("[CCommonUtil] no download server is set.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return DownloadVersionRevise(localPath, server);
}

bool CCommonUtil::DownloadVersionRevise(const std::wstring& localPath,
                                        const vexa::app::DownloadServer& server) {
    const std::string address = server.baseAddress + kRevisionListPath;
    return vexa::platform::AtomicReplaceFile(
        WideToUtf8(localPath),
        [&](int descriptor) {
            // The stream gets a descriptor of its own: closing it leaves the file open for the
            // replace to finish.
            const int own = ::dup(descriptor);
            FILE* file = own < 0 ? nullptr : ::fdopen(own, "wb");
            if (file == nullptr) {
                if (own >= 0)
                    ::close(own);
                return false;
            }
            const bool complete =
                vexa::app::FetchToFile(address, server.referer, file).CompleteWith200();
            // fclose comes first so that the stream is closed whatever the fetch gave, and because
            // it writes out the buffered rest: a full disk may show up only here, and must then
            // count as a failure.
            return std::fclose(file) == 0 && complete;
        },
        0644);
}

std::wstring CCommonUtil::SetUrlToken(const std::wstring& token, const std::wstring& address) {
    const auto question = address.find(L'?');
    const std::wstring tokenPair = std::wstring(L"?") + kTokenKey + L"=" + token;
    if (question == std::wstring::npos)
        return address + tokenPair;
    std::wstring result = address.substr(0, question) + tokenPair;
    for (const auto& [key, value] : QueryMap(address.substr(question + 1))) {
        if (key != kTokenKey)
            result += L"&" + key + L"=" + value;
    }
    return result;
}

std::wstring CCommonUtil::RemoveUrlToken(const std::wstring& address) {
    const auto question = address.find(L'?');
    if (question == std::wstring::npos)
        return address;
    std::wstring result = address.substr(0, question);
    // The first pair kept gets the "?", later ones "&"; when the token was the sole pair, the "?"
    // disappears too.
    bool first = true;
    for (const auto& [key, value] : QueryMap(address.substr(question + 1))) {
        if (key == kTokenKey)
            continue;
        result += (first ? L"?" : L"&") + key + L"=" + value;
        first = false;
    }
    return result;
}

std::wstring CCommonUtil::GetUrlToken(const std::wstring& address) {
    const auto question = address.find(L'?');
    if (question == std::wstring::npos)
        return std::wstring();
    for (const std::wstring& piece : QueryPieces(address.substr(question + 1))) {
        // A bare key without "=" counts as an empty token and ends the search, even if a later
        // piece carries a value.
        if (piece == kTokenKey)
            return std::wstring();
        const auto equals = piece.find(L'=');
        if (equals != std::wstring::npos && equals != 0 && piece.compare(0, equals, kTokenKey) == 0)
            return piece.substr(equals + 1);
    }
    return std::wstring();
}

// Both calls are made for their side effect: they fill the statics, so that the file reads happen
// now and later calls just copy the stored texts.
CModulePath::CModulePath() {
    GetDirectory();
    GetFileVersion();
}

std::wstring CModulePath::GetDirectory() {
    static const std::wstring directory = Utf8ToWide(vexa::platform::ProgramFolder());
    return directory;
}

std::wstring CModulePath::GetFileVersion() {
    // The running program's own file, also when an update has replaced it meanwhile.
    static const std::wstring version = GetFileVersionText(L"/proc/self/exe");
    return version;
}

std::wstring GetFileVersionText(const std::wstring& path) {
    if (path.empty() || !CCommonUtil::FileExists(path))
        return std::wstring();
    const auto version = vexa::platform::ReadFileVersion(WideToUtf8(path));
    return version ? Utf8ToWide(vexa::platform::FileVersionText(*version)) : kNoFileVersionText;
}
