/*
 * Keeps a table of texts that the constructor fills with English and LoadTranslation overwrites
 * entry by entry, so Get can answer for a known number with or without a translation.
 * LoadTranslation turns the given name into a path below the install folder, reads that file whole
 * within a size limit and then takes it line by line. When the file cannot be read, the table
 * stays as it was.
 */
#include "updater/renovix/renovix_strings.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::renovix {
namespace {

constexpr std::size_t kMaxTranslationBytes = 256 * 1024;

// One pass from left to right: the four characters a, \, n, b become a, line end, b. A backslash
// before another character, or at the very end, is kept as it is.
std::wstring Unescaped(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
            out += L'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives nullopt when the file cannot be opened, is itself a symbolic link (O_NOFOLLOW), fails
// while being read or is too large. An empty file gives an empty string, which counts as read.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::string bytes;
    char block[4096];
    ssize_t count = 0;
    while ((count = ::read(fd.get(), block, sizeof(block))) > 0) {
        bytes.append(block, static_cast<std::size_t>(count));
        // Checked after each block, so at most one block beyond the limit is held; a file of
        // exactly 262144 bytes still passes.
        if (bytes.size() > kMaxTranslationBytes) {
            return std::nullopt;
        }
    }
    return count < 0 ? std::nullopt : std::optional(bytes);
}

}  // namespace

RenovixStrings::RenovixStrings()
    : texts_{
          {kIdsCaption, L"VEXA - Application Update"},
          {kIdsDownloadingManifest, L"Downloading manifest..."},
          {kIdsDownloadingPackage, L"Downloading update package..."},
          {kIdsDownloadProgress, L"Proceed: %d/%d, Speed: %s"},
          {kIdsInstalling, L"Install update package..."},
          {kIdsInstallProgress, L"Proceed: %d/%d"},
          {kIdsManifestFailed, L"Error: download manifest failed."},
          {kIdsBadManifest, L"Error: miss form manifest schema."},
          {kIdsNoPackage, L"Error: no avaliable update package."},
          {kIdsCanceled, L"Note: update has been canceled."},
          {kIdsPackageFailed, L"Error: download update package failed."},
          {kIdsComplete, L"Application update complete."},
          {kIdsOk, L"OK"},
          {kIdsCancel, L"Cancel"},
      } {}

bool RenovixStrings::LoadTranslation(const std::wstring& installFolder, const std::wstring& lang) {
    const auto name = platform::LocalNameFromOutside(text::WideToUtf8(lang));
    if (!name) {
        return false;
    }
    // Without a dot rfind gives npos and substr keeps the whole name.
    const std::string stem = name->substr(0, name->rfind('.'));
    const auto path = platform::JoinUnder(text::WideToUtf8(installFolder), stem + ".strings");
    const auto bytes = path ? ReadSmallFile(*path) : std::nullopt;
    if (!bytes) {
        return false;
    }
    std::wistringstream lines(text::Utf8ToWide(*bytes));
    std::wstring line;
    while (std::getline(lines, line)) {
        // getline cuts at '\n' alone, so a file with Windows line ends leaves a '\r' here.
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        // The first '=' splits the line, so the text itself may contain more of them.
        const auto equals = line.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            continue;
        }
        // stoi throws when there is no number or it does not fit an int; catching it per line lets
        // the following lines still count.
        try {
            std::size_t used = 0;
            const int id = std::stoi(line.substr(0, equals), &used);
            // The number must fill everything before '=': "12x=a" gives used 2 but equals 3 and is
            // passed over. The count check keeps unknown numbers from being added.
            if (used == equals && texts_.count(id)) {
                texts_[id] = Unescaped(line.substr(equals + 1));
            }
        } catch (const std::exception&) {
        }
    }
    // True means the file was read, even if none of its lines replaced a text.
    return true;
}

std::wstring RenovixStrings::Get(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? std::wstring() : found->second;
}

}  // namespace vexa::renovix
