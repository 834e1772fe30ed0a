/*
 * Turns a theme package into a preview file and a summary text. Resolve checks its two paths, lets
 * MakePreviewPath choose a free name, and has ExtractPreviewAndSummary create that file, copy the
 * picture into it and parse the description. The steps pass their results through previewPath_ and
 * summary_, so the name must be chosen before the extraction starts. Problems inside the package
 * do not fail Resolve: they leave an empty picture or put the file name in place of the summary.
 */
#include "app/themes/package/theme_resolve.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <array>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::themes {
namespace {

// The value by which unzLocateFile ignores case; 0 would mean the platform's default, which
// regards case on Unix.
constexpr int kCaseInsensitive = 2;
constexpr std::size_t kPieceBytes = 1024;

// Follows links, so a link to a regular file passes; a folder, a device or a missing path does
// not.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Splits at either separator, so no slash or backslash can remain in the name that is later joined
// to the preview folder. "a/b\c.theme" gives "c.theme".
std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Splits at "/" alone, the separator MakePreviewPath puts before the file name; a backslash inside
// the folder's name stays part of it.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// Owns the minizip handle, which is null when the file is no readable archive. Copying is barred
// because two owners would close the same handle. Minizip keeps one current entry per handle:
// Locate sets it and ReadCurrent reads it, so a successful Locate must come directly before each
// read.
class ZipArchive {
  public:
    explicit ZipArchive(const std::string& path) : zip_(unzOpen64(path.c_str())) {}
    ~ZipArchive() {
        if (zip_ != nullptr) {
            unzClose(zip_);
        }
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool IsOpen() const { return zip_ != nullptr; }
    bool Locate(const char* name) {
        return zip_ != nullptr && unzLocateFile(zip_, name, kCaseInsensitive) == UNZ_OK;
    }
    // Reads the located entry to its end, whatever size it declares, handing each piece to
    // sink. False on a damaged entry, when the entry passes `cap` or when sink refuses.
    template <class Sink>
    bool ReadCurrent(std::size_t cap, Sink&& sink) {
        if (unzOpenCurrentFile(zip_) != UNZ_OK) {
            return false;
        }
        std::array<char, kPieceBytes> piece{};
        std::size_t total = 0;
        bool ok = true;
        for (;;) {
            const int got = unzReadCurrentFile(zip_, piece.data(), piece.size());
            if (got == 0) {
                break;
            }
            // The cap is tested before the piece is handed on, so sink does not receive bytes
            // beyond it. An entry of exactly `cap` bytes passes: with cap and total both at
            // 1048576, one more byte is refused, while an end of data there is fine.
            if (got < 0 || total + static_cast<std::size_t>(got) > cap ||
                !sink(piece.data(), static_cast<std::size_t>(got))) {
                // Leaves the loop instead of returning, because the entry still has to be closed
                // below.
                ok = false;
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        // A CRC mismatch shows only at the close.
        return unzCloseCurrentFile(zip_) == UNZ_OK && ok;
    }

  private:
    unzFile zip_;
};

// The preview file, made new in its folder without following a link there.
platform::UniqueFd CreatePreviewFile(const std::wstring& previewPath) {
    const std::string folder = text::WideToUtf8(FolderOf(previewPath));
    // The new file is made relative to this open folder, so a later change to the folder's path
    // cannot move it elsewhere. O_NOFOLLOW refuses a folder path whose last part is a link.
    const platform::UniqueFd folderFd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!folderFd.valid()) {
        return {};
    }
    return platform::OpenNewFileNoFollow(folderFd.get(), text::WideToUtf8(FileNameOf(previewPath)));
}

// The JPEG is tried first, and the PNG is located only when there is none. A damaged or oversized
// JPEG does not fall back to the PNG. Without either entry the file stays empty.
void CopyPreview(ZipArchive& zip, int fd) {
    if (!zip.Locate(kPreviewJpegEntry) && !zip.Locate(kPreviewPngEntry)) {
        return;
    }
    // Pieces go to the file as they are unpacked, so on a failure part of the picture, or all of
    // it when only the CRC is wrong, is already written.
    const bool whole =
        zip.ReadCurrent(CThemeResolve::kMaxPreviewBytes, [fd](const char* data, std::size_t size) {
            return vexa::platform::WriteAllBytes(fd, std::string_view(data, size));
        });
    if (!whole) {
        // A cut or damaged picture shows nothing rather than half a picture.
        (void)::ftruncate(fd, 0);
    }
}

// No value means that the entry is missing, damaged or over the cap. An entry of zero bytes gives
// an empty string instead, which ReadThemeSummary turns into an empty summary.
std::optional<std::string> ReadThemeInfo(ZipArchive& zip) {
    if (!zip.Locate(kThemeInfoEntry)) {
        return std::nullopt;
    }
    std::string xml;
    const bool whole =
        zip.ReadCurrent(CThemeResolve::kMaxInfoBytes, [&xml](const char* data, std::size_t size) {
            xml.append(data, size);
            return true;
        });
    if (!whole) {
        return std::nullopt;
    }
    return xml;
}

// Looks at direct children only and takes the first match, with regard to case. The type test
// skips the text nodes that line breaks between elements produce.
const xmlNode* FirstChildElement(const xmlNode* parent, const char* name) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

std::wstring ReadThemeSummary(const std::string& xml) {
    // The upper limit also keeps the size within the int that xmlReadMemory takes.
    if (xml.empty() || xml.size() > CThemeResolve::kMaxInfoBytes) {
        return {};
    }
    // No network, no entity substitution, no DTD loading; the text is UTF-8 whatever it
    // declares.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                             XML_PARSE_IGNORE_ENC | XML_PARSE_NOCDATA;
    // Without the recover option, text that is not well-formed gives null here, not a partial
    // tree.
    xmlDoc* doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", kOptions);
    if (doc == nullptr) {
        return {};
    }
    std::wstring summary;
    const xmlNode* root = xmlDocGetRootElement(doc);
    // A description that brings a DTD of its own is refused whole.
    if (doc->intSubset == nullptr && doc->extSubset == nullptr && root != nullptr &&
        std::strcmp(reinterpret_cast<const char*>(root->name), "VexaSmartPhoneThemeInfo") == 0) {
        if (const xmlNode* node = FirstChildElement(root, "Summary")) {
            // A newly allocated string with the text of the element and everything below it, hence
            // the xmlFree. Spaces are kept, and predefined entities are decoded: " a &amp; b "
            // gives " a & b ".
            xmlChar* content = xmlNodeGetContent(node);
            if (content != nullptr) {
                summary = text::Utf8ToWide(reinterpret_cast<const char*>(content));
                xmlFree(content);
            }
        }
    }
    xmlFreeDoc(doc);
    return summary;
}

bool CThemeResolve::Resolve(const std::wstring& packagePath, std::wstring& previewPath,
                            std::wstring& summary, const std::wstring& folder) {
    if (packagePath.empty() || !IsRegularFile(text::WideToUtf8(packagePath)) || folder.empty() ||
        !IsFolder(text::WideToUtf8(folder))) {
        return false;
    }
    MakePreviewPath(packagePath, folder, L"png");
    // The result is ignored on purpose of the contract: a package without a readable description
    // still counts as resolved, and the next lines supply its name.
    ExtractPreviewAndSummary(packagePath);
    previewPath = previewPath_;
    summary = summary_.empty() ? FileNameOf(packagePath) : summary_;
    return true;
}

void CThemeResolve::MakePreviewPath(const std::wstring& packagePath, const std::wstring& folder,
                                    const std::wstring& extension) {
    const std::wstring base = folder + L"/" + FileNameOf(packagePath);
    previewPath_ = base + extension;
    struct stat info {};
    // lstat looks at the link itself, so even a link whose target is missing counts as a name in
    // use.
    if (::lstat(text::WideToUtf8(previewPath_).c_str(), &info) != 0) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // With png as the extension, "Twice.theme" at 07:08:09 on 5 March 2024 becomes
    // "Twice.theme202435789png".
    previewPath_ = base + std::to_wstring(local.tm_year + 1900) +
                   std::to_wstring(local.tm_mon + 1) + std::to_wstring(local.tm_mday) +
                   std::to_wstring(local.tm_hour) + std::to_wstring(local.tm_min) +
                   std::to_wstring(local.tm_sec) + extension;
}

bool CThemeResolve::ExtractPreviewAndSummary(const std::wstring& packagePath) {
    ZipArchive zip(text::WideToUtf8(packagePath));
    // Created before the archive is tested, so a package that is no ZIP still leaves an empty
    // preview file.
    platform::UniqueFd preview = CreatePreviewFile(previewPath_);
    if (!preview.valid()) {
        return false;
    }
    if (!zip.IsOpen()) {
        return false;
    }
    CopyPreview(zip, preview.get());
    // A missing picture does not stop the work; the description is read either way.
    const std::optional<std::string> info = ReadThemeInfo(zip);
    if (!info) {
        return false;
    }
    summary_ = ReadThemeSummary(*info);
    return true;
}

}  // namespace vexa::themes
