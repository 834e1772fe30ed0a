/*
 * Cuts, joins and numbers path texts, and runs the few local file operations built on them. The
 * cutting and joining functions build their whole result first and hand it to Store last, so an
 * input pointer may lie inside the out text. Local and phone variants differ just in the separator
 * passed down. Existence, size and deletion concern the local file system alone.
 */
#include "app/ui/phone_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/program_folder.h"
#include "platform/base/remove_tree.h"
#include "platform/base/text_convert.h"

namespace {

namespace fs = std::filesystem;
using vexa::text::WideToUtf8;

int Store(std::wstring value, std::wstring& out) {
    out = std::move(value);
    return static_cast<int>(out.size());
}

// A text that ends in the separator gives an empty result.
std::wstring AfterLast(const std::wstring& text, wchar_t separator) {
    const auto at = text.rfind(separator);
    return at == std::wstring::npos ? text : text.substr(at + 1);
}

// Cuts at the first dot, so "a.tar.gz" becomes "a" and ".x" becomes empty.
std::wstring BeforeFirstDot(std::wstring name) {
    const auto dot = name.find(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name;
}

int Join(const wchar_t* folder, const wchar_t* name, wchar_t separator, std::wstring& path) {
    if (folder == nullptr || name == nullptr || *folder == 0 || *name == 0)
        return 0;
    std::wstring joined = folder;
    // back() needs the non-empty folder checked above. "C:\a\" and "\\b" give "C:\a\b"; a folder
    // of just "\" shrinks to nothing and gets its separator back below.
    if (joined.back() == separator)
        joined.pop_back();
    while (*name == separator)
        ++name;
    joined += separator;
    joined += name;
    return Store(std::move(joined), path);
}

bool Exists(const std::wstring& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link whose target is gone still counts as a taken name.
    return ::lstat(WideToUtf8(path).c_str(), &info) == 0;
}

}  // namespace

int PathFileName(const wchar_t* path, std::wstring& name) {
    return path ? Store(AfterLast(path, L'\\'), name) : 0;
}

int PhonePathFileName(const wchar_t* path, std::wstring& name) {
    return path ? Store(AfterLast(path, L'/'), name) : 0;
}

int PathFileTitle(const wchar_t* path, std::wstring& title) {
    return path ? Store(BeforeFirstDot(AfterLast(path, L'\\')), title) : 0;
}

int PhonePathFileTitle(const wchar_t* path, std::wstring& title) {
    return path ? Store(BeforeFirstDot(AfterLast(path, L'/')), title) : 0;
}

int PhonePathParent(const wchar_t* path, std::wstring& parent) {
    if (path == nullptr)
        return 0;
    const std::wstring text = path;
    const auto slash = text.rfind(L'/');
    return Store(slash == std::wstring::npos ? std::wstring() : text.substr(0, slash), parent);
}

int JoinPath(const wchar_t* folder, const wchar_t* name, std::wstring& path) {
    return Join(folder, name, L'\\', path);
}

int JoinPhonePath(const wchar_t* folder, const wchar_t* name, std::wstring& path) {
    return Join(folder, name, L'/', path);
}

int InsertBeforeExtension(std::wstring& path, const std::wstring& text) {
    if (path.empty())
        return 0;
    const auto dot = path.rfind(L'.');
    path.insert(dot == std::wstring::npos ? path.size() : dot, text);
    return static_cast<int>(path.size());
}

int MakeUniqueLocalPath(std::wstring& path) {
    std::wstring candidate = path;
    for (int n = 1; Exists(candidate); ++n) {
        // Each round starts from the original path, else the numbers would pile up: "pic.jpg"
        // leads to "pic(1).jpg", then "pic(2).jpg", not "pic(1)(2).jpg".
        candidate = path;
        InsertBeforeExtension(candidate, L"(" + std::to_wstring(n) + L")");
    }
    return Store(std::move(candidate), path);
}

bool IsAllDigits(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool IsDigitsOrDashes(const std::wstring& text) {
    std::wstring digits = text;
    // Reading each dash as 0 lets IsAllDigits do the test: "12-34" is tested as "12034".
    for (wchar_t& c : digits) {
        if (c == L'-' || c == static_cast<wchar_t>(0xA1AA))
            c = L'0';
    }
    return IsAllDigits(digits);
}

bool HasAtSign(const std::wstring& text) {
    const auto at = text.find(L'@');
    return at != std::wstring::npos && at != 0;
}

bool GetLocalFileLength(const std::wstring& path, std::uint64_t& length) {
    const int descriptor = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    const bool known = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    // length keeps its old value when the size cannot be read.
    if (known)
        length = static_cast<std::uint64_t>(info.st_size);
    return known;
}

bool DeleteFolderTree(const std::wstring& path) {
    if (path.empty())
        return false;
    std::error_code error;
    fs::path folder = fs::path(WideToUtf8(path)).lexically_normal();
    // "dir/" would name what a link "dir" points to.
    if (!folder.has_filename() && folder != folder.root_path())
        folder = folder.parent_path();
    // symlink_status does not follow a final link, so a link to a folder is no directory here; a
    // path that does not exist fails the same test.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    // canonical resolves links and dots in the whole path, so the refusals below also catch the
    // root or the home folder reached by another route.
    const fs::path real = fs::canonical(folder, error);
    if (error || real == real.root_path())
        return false;
    const std::string home = vexa::platform::HomeFolder();
    if (!home.empty() && fs::equivalent(real, home, error))
        return false;
    return vexa::platform::RemoveTreeNoFollow(folder.string());
}
