/*
 * Keeps a cache of app upgrades as one XML document and writes it to disk next to a folder of app
 * icons. The functions share a single in-memory document: Reset starts an empty one or Load reads
 * the saved one, the Add, Remove and SetUpgradeCount functions edit it, and Save puts it in the
 * cache file. The edits and Save return false until a document is loaded. UpgradeMarkedApps goes
 * the other way: it loads the file and posts a download task for each marked entry whose values
 * pass its checks.
 */
#include "app/shell/update_info_cache.h"

#include <fcntl.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cwctype>
#include <optional>

#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/version_text.h"
#include "app/ui/xml_manager.h"
#include "common/appakg.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "settings/QLM.h"
#include "store/tivola.h"

namespace {

using vexa::text::WideToUtf8;

// Narrow, because Save puts it in front of the dumped bytes; the wide text below is parsed by
// Reset instead.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr wchar_t kEmptyDocument[] = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root></root>";

// The root pointer leads into the tree held by xml, so Close clears it together with the flag. A
// file without a root element leaves loaded true and root null, which is why AddAppInfo and Save
// test both.
struct CacheDocument {
    CXMLManager xml;
    bool loaded = false;
    xmlNode* root = nullptr;
};

CacheDocument& Document() {
    // A function-local static is built at the first call and then shared by every function here.
    static CacheDocument document;
    return document;
}

std::wstring CacheFolder() {
    std::wstring folder;
    QLM_GetCachePath(folder);
    // Strips every trailing separator of either kind, so that callers can append "/UpdateInfo":
    // "/data/cache//" becomes "/data/cache".
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::wstring Attribute(const xmlNode* node, const wchar_t* name) {
    std::wstring value;
    CXMLManager::GetAttribute(node, name, value);
    return value;
}

// Creates or truncates the icon file and returns true only when all bytes are written and the
// close succeeds. An app without icon bytes gives an empty file and still counts as success.
// O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
bool WriteIcon(const std::wstring& path, const vexa::Appakg& app) {
    vexa::platform::UniqueFd file(::open(
        WideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.valid())
        return false;
    const unsigned char* bytes = app.GetIcon();
    std::size_t left = bytes != nullptr ? app.GetIconSize() : 0;
    // A write may take fewer bytes than asked: with 1000 left and 600 written, the next round
    // starts 600 bytes further on with 400 left.
    while (left > 0) {
        const ssize_t written = ::write(file.get(), bytes, left);
        if (written <= 0)
            return false;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    return file.Close();
}

// Building a std::wstring from a null pointer is undefined, so null becomes empty text here and in
// AnsiText.
std::wstring Text(const wchar_t* text) {
    return text != nullptr ? text : L"";
}

std::wstring AnsiText(const char* text) {
    return text != nullptr ? vexa::text::AnsiToWide(text) : L"";
}

}  // namespace

bool IsAndroidPackageName(const std::wstring& package) {
    int parts = 0;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a trailing dot is caught: in "com." the
    // second round starts at 4, equal to the size, finds an empty part and fails. "com.a" ends
    // with start at 6 after two parts.
    while (start <= package.size()) {
        // For the last part find returns npos, which min turns into the text length.
        const std::size_t dot = std::min(package.find(L'.', start), package.size());
        const std::wstring part = package.substr(start, dot - start);
        // The character tests depend on the locale and may accept accented letters; the limit of
        // 0x7F keeps the name to ASCII.
        if (part.empty() || !std::iswalpha(part[0]) || part[0] > 0x7F)
            return false;
        for (const wchar_t c : part) {
            if (c > 0x7F || !(std::iswalnum(c) || c == L'_'))
                return false;
        }
        ++parts;
        start = dot + 1;
    }
    return parts >= 2;
}

namespace UpdateInfoCache {

std::wstring GetCacheFile() {
    return CacheFolder() + L"/UpdateInfo/UpdateInfo.xml";
}

std::wstring GetIconFolder() {
    const std::wstring cache = CacheFolder();
    // Runs from the outermost folder inwards, because mkdir does not create missing parents. The
    // results are ignored, since an existing folder also makes it fail; a folder that is really
    // missing shows up when a file in it is opened.
    for (const std::wstring& folder : {cache, cache + L"/UpdateInfo", cache + L"/UpdateInfo/icon"})
        ::mkdir(WideToUtf8(folder).c_str(), 0755);
    return cache + L"/UpdateInfo/icon/";
}

void Close() {
    CacheDocument& document = Document();
    document.xml.Close();
    document.loaded = false;
    document.root = nullptr;
}

bool Reset() {
    Close();
    CacheDocument& document = Document();
    if (!document.xml.LoadXml(kEmptyDocument))
        return false;
    document.loaded = true;
    document.xml.SelectSingleNode(L"/root", nullptr, document.root);
    xmlNode* count = nullptr;
    // The updataNum element must exist from the start, because SetUpgradeCount only fills an
    // existing one and fails otherwise.
    if (document.root == nullptr || !document.xml.CreateElement(L"updataNum", count))
        return false;
    document.xml.AppendChild(document.root, count);
    return true;
}

bool Load() {
    CacheDocument& document = Document();
    // The loaded test comes first, so a document being edited is not replaced by the one on disk.
    if (document.loaded || !document.xml.LoadFile(GetCacheFile()))
        return false;
    document.loaded = true;
    document.xml.SelectSingleNode(L"/root", nullptr, document.root);
    return true;
}

bool SetUpgradeCount(int count) {
    CacheDocument& document = Document();
    xmlNode* node = nullptr;
    if (!document.loaded || !document.xml.SelectSingleNode(L"/root/updataNum", nullptr, node))
        return false;
    // xmlNodeSetContent expects already escaped text; a decimal number has nothing to escape.
    xmlNodeSetContent(node, reinterpret_cast<const xmlChar*>(std::to_string(count).c_str()));
    return true;
}

bool AddApp(const vexa::Appakg& app, const StoreProduct& product) {
    const std::wstring package = Text(app.GetPackage());
    // The package names the icon file: only a real package name may.
    if (!IsAndroidPackageName(package))
        return false;
    UpdateAppInfo info;
    info.appName = package;
    info.displayName = Text(app.GetName());
    info.appSize = CCommonUtil::FormatSize(app.GetSize());
    info.oldVer = FormatVersionName(Text(app.GetVersion()));
    info.newVer = FormatVersionName(AnsiText(product.versionName));
    info.fileUrl = AnsiText(product.fileUrl);
    // New entries start unmarked, and UpgradeMarkedApps passes over them while the value is 0.
    info.isUpdate = L"0";
    info.iconPath = GetIconFolder() + package + L".png";
    // The icon is written before the element is added, so a failed write leaves no entry pointing
    // to it.
    if (!WriteIcon(info.iconPath, app))
        return false;
    return AddAppInfo(info);
}

bool AddAppInfo(const UpdateAppInfo& info) {
    CacheDocument& document = Document();
    xmlNode* element = nullptr;
    if (!document.loaded || document.root == nullptr ||
        !document.xml.CreateElement(L"AppInfo", element))
        return false;
    // These names are the file format: RemoveApp looks up appName, and UpgradeMarkedApps reads
    // isUpdate, appName, fileUrl and displayName. The table holds pointers to the strings in info,
    // which outlives it.
    const std::pair<const wchar_t*, const std::wstring*> attributes[] = {
        {L"appName", &info.appName},   {L"appSize", &info.appSize},
        {L"oldVer", &info.oldVer},     {L"newVer", &info.newVer},
        {L"fileUrl", &info.fileUrl},   {L"isUpdate", &info.isUpdate},
        {L"iconPath", &info.iconPath}, {L"displayName", &info.displayName},
    };
    for (const auto& [name, value] : attributes)
        document.xml.SetAttribute(element, name, *value);
    return document.xml.AppendChild(document.root, element);
}

bool RemoveApp(const std::wstring& package) {
    CacheDocument& document = Document();
    XmlNodeList apps;
    if (!document.loaded || !document.xml.SelectNodes(L"/root/AppInfo", nullptr, apps))
        return false;
    for (xmlNode* app : apps) {
        // Returns straight after the removal, so the node list is not used once the tree has
        // changed.
        if (vexa::text::EqualsIgnoringCase(Attribute(app, L"appName"), package))
            return document.xml.RemoveChild(document.root, app);
    }
    return false;
}

bool Save() {
    CacheDocument& document = Document();
    if (!document.loaded || document.root == nullptr)
        return false;
    // Called for its side effect: it creates the UpdateInfo folder that the cache file goes into.
    GetIconFolder();
    // The declaration as the cache has always begun, then the document element.
    xmlBuffer* buffer = xmlBufferCreate();
    if (buffer == nullptr)
        return false;
    // Dumps only the root element, without indentation, so the declaration has to be added by
    // hand. A negative result means failure.
    const bool dumped = xmlNodeDump(buffer, document.xml.Document(), document.root, 0, 0) >= 0;
    std::string bytes = kDeclaration;
    if (dumped)
        bytes.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    // The content has been copied into bytes by now, so the buffer can be freed before the file is
    // written.
    xmlBufferFree(buffer);
    // A failed dump stops here, and the existing cache file stays untouched.
    return dumped &&
           vexa::platform::AtomicReplaceFileBytes(WideToUtf8(GetCacheFile()), bytes + "\n", 0644);
}

// Returns true once the entries have been gone through, even if no task was posted. The document
// stays in memory afterwards, so another call returns false until Close has run.
bool UpgradeMarkedApps() {
    if (!Load())
        return false;
    CacheDocument& document = Document();
    XmlNodeList apps;
    if (!document.xml.SelectNodes(L"/root/AppInfo", nullptr, apps))
        return false;
    std::wstring folder;
    QLM_GetAppDownloadPath(folder);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    for (xmlNode* app : apps) {
        // Each element on its own: a value it lacks is never taken from the one before.
        const std::wstring isUpdate = Attribute(app, L"isUpdate");
        // Missing or non-numeric text converts to 0 and counts as unmarked; "1" goes on.
        if (std::wcstol(isUpdate.c_str(), nullptr, 10) == 0)
            continue;
        const std::wstring package = Attribute(app, L"appName");
        const std::wstring address = Attribute(app, L"fileUrl");
        const std::wstring displayName = Attribute(app, L"displayName");
        if (package.empty() || address.empty() || displayName.empty())
            continue;
        const std::optional<std::wstring> name =
            vexa::platform::LocalNameFromOutside(displayName + L".apk");
        // The name must come back unchanged. An entry whose display name would need altering to
        // serve as a file name is skipped, not downloaded under another name.
        if (!name || *name != displayName + L".apk" || folder.empty())
            continue;
        const std::optional<std::wstring> localFile = vexa::platform::JoinUnder(folder, *name);
        if (!localFile)
            continue;
        ActionParams params;
        params.SetString("internet_uri", address);
        params.SetString("task_name", displayName);
        params.SetString("local_file", *localFile);
        params.SetString("task_type", L"package");
        params.SetString("upgrade_package", package);
        g_pActionManager.Post("add_task", &params);
    }
    return true;
}

}  // namespace UpdateInfoCache
