// The program's own scheme "app://<host>/<path>": each host names a root folder (the skin
// folder is "skin"), and a file is served only from under its root, without following a
// link out of it. A folder can lay files over one subfolder of a root, so that data written
// to a private folder is served beside the pages that read it.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::web {

class AppSchemeRoots {
  public:
    void SetRoot(const QString& host, const std::string& folder);
    // Files directly in `subfolder` (a path under the host's root, "/"-separated) are looked
    // for in `folder` first.
    void AddOverlay(const QString& host, const QString& subfolder, const std::string& folder);
    void RemoveOverlay(const QString& host, const QString& subfolder, const std::string& folder);
    // The local file for an address of the scheme; nothing for another scheme, an unknown
    // host, a path that would leave its root and a file that does not exist.
    std::optional<std::string> Resolve(const QUrl& url) const;

  private:
    struct Overlay {
        QString host;
        QString subfolder;
        std::string folder;
    };
    std::map<QString, std::string> roots_;
    std::vector<Overlay> overlays_;
};

// The roots that the program's web views are served from (user-interface thread).
AppSchemeRoots& AppRoots();

// The address of a file under a host's root ("app://skin/MsgPage/x.htm").
QUrl AppUrl(const QString& host, const QString& path);

// The same for callers outside the platform layers, in their own text type.
void SetAppRoot(const std::wstring& host, const std::string& folder);
void AddAppOverlay(const std::wstring& host, const std::wstring& subfolder,
                   const std::string& folder);
void RemoveAppOverlay(const std::wstring& host, const std::wstring& subfolder,
                      const std::string& folder);
std::wstring AppAddress(const std::wstring& host, const std::wstring& path);

// The content type that a served file is given, from its extension.
QByteArray ContentTypeOf(const std::string& path);

// Serves the scheme from AppRoots().
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace vexa::web
