// Stateless helpers of the main program: path and name pieces, unique file names, size and
// percent texts, the proxy of the program's own HTTP requests, the download of the firmware
// revision list and the account token in store addresses. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/ui/element_update.h"
#include "platform/net/program_proxy.h"

class CWnd;

namespace vexa::app {

// Where the firmware revision list is fetched from.
struct DownloadServer {
    std::string baseAddress;  // scheme and host, without a trailing "/"
    std::string referer;
};

}  // namespace vexa::app

class CCommonUtil {
  public:
    // Path and name pieces; the last occurrence is the last one in the whole text.
    static std::wstring GetFileTitle(const std::wstring& path);
    static std::wstring GetFolderPart(const std::wstring& path);
    static std::wstring GetExtension(const std::wstring& path);
    static std::wstring GetExtensionNoDot(const std::wstring& path);
    static int CountDots(const std::wstring& text);
    static std::wstring DriveLetterText(int index);
    static bool FileExists(const std::wstring& path);
    // Another program holds the file (an exclusive lock on it), or it cannot be opened for
    // reading.
    static bool IsFileInUse(const std::wstring& path);
    static std::uint64_t GetFileByteSize(const std::wstring& path);
    static std::wstring GetMyDocumentsPath();

    // Unique names: "title(n)extension", n = 1, 2, ...
    static std::wstring GetUniquePath(const std::wstring& path);
    static void MakeUniquePathInPlace(std::wstring& path);
    static std::wstring MakeUniqueFileName(const std::wstring& path, bool isFolder);
    static void MoveAsideExisting(const std::wstring& path);
    static int RenameToUnique(const std::wstring& source, std::wstring target);

    // Texts.
    static std::wstring FormatSize(std::uint64_t bytes);
    static std::wstring FormatPercent(double fraction);

    // Windows and the desktop.
    // Sends the window a mouse move at the pointer's present place in its client area, with
    // no buttons, so that a skinned window recomputes what lies under the pointer.
    static void RepostMouseMove(CWnd* window);
    // The program of the user's default web browser: the handler of "http" addresses in the
    // desktop's default applications (mimeapps.list), else the system's x-www-browser;
    // empty when there is none.
    static std::wstring GetDefaultBrowserPath();
    // A record for a worker to post to its dialog (see element_update.h); the flag is 0.
    static vexa::app::ElementUpdate MakeElementUpdate(IPlugin* element, int operation,
                                                      std::int32_t argument,
                                                      const std::wstring& text);

    // Network.
    // The system proxy server for HTTP ("http_proxy", else "HTTP_PROXY"); empty when none.
    static std::wstring QueryIeProxyServer();
    // The proxy the program's own requests use, from the stored internet settings.
    static vexa::net::ProxySettings GetProxySettings();
    // Fetches the revision list into localPath from the download server and referer of the
    // settings file. The list is replaced only by a complete answer with status 200;
    // otherwise the old list stays as it was.
    static bool DownloadVersionRevise(const std::wstring& localPath);
    static bool DownloadVersionRevise(const std::wstring& localPath,
                                      const vexa::app::DownloadServer& server);
    static std::wstring SetUrlToken(const std::wstring& token, const std::wstring& address);
    static std::wstring RemoveUrlToken(const std::wstring& address);
    static std::wstring GetUrlToken(const std::wstring& address);
};

// The program file's folder and version, found once.
class CModulePath {
  public:
    CModulePath();
    static std::wstring GetDirectory();
    static std::wstring GetFileVersion();
};

// What an existing file without a version answers.
inline constexpr wchar_t kNoFileVersionText[] = L"1.0.1.0";
// "a.b.c.d" of the version a file of the suite carries (platform/base/file_version.h);
// kNoFileVersionText for an existing file without one; empty for an empty path or a missing
// file.
std::wstring GetFileVersionText(const std::wstring& path);
