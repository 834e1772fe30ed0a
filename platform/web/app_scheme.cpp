/*
 * Turns addresses of the app scheme into local files and answers the web engine's requests with
 * their bytes. Callers first register a root folder for a host and may then lay overlay folders
 * over its subfolders; both are kept in the one object that AppRoots returns. For a request,
 * requestStarted asks Resolve for a path, reads that file whole and replies with a content type
 * taken from its extension. The wide-string functions convert their text and work on the same
 * object.
 */
#include "platform/web/app_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

#include <sys/stat.h>

#include "platform/base/safe_paths.h"
#include "platform/web/bridge_dispatch.h"

namespace vexa::web {

namespace {

// lstat looks at the entry itself, so a path whose last part is a symbolic link is refused even
// when it points to a regular file. Folders and missing entries are refused too.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> ExistingFileUnder(const std::string& root, const QString& relative) {
    // An empty relative path would name the root folder itself, which is no file to serve.
    if (relative.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<std::string> path = vexa::platform::JoinUnder(root, relative.toStdString());
    if (!path || !IsRegularFile(*path)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

void AppSchemeRoots::SetRoot(const QString& host, const std::string& folder) {
    // Hosts are stored in lower case because Resolve looks them up that way. A second call for the
    // same host replaces its folder.
    roots_[host.toLower()] = folder;
}

void AppSchemeRoots::AddOverlay(const QString& host, const QString& subfolder,
                                const std::string& folder) {
    // The subfolder must have no slash at either end: Resolve strips the leading slashes of the
    // path and adds the separating one itself.
    overlays_.push_back({host.toLower(), subfolder, folder});
}

void AppSchemeRoots::RemoveOverlay(const QString& host, const QString& subfolder,
                                   const std::string& folder) {
    for (auto it = overlays_.begin(); it != overlays_.end(); ++it) {
        if (it->host == host.toLower() && it->subfolder == subfolder && it->folder == folder) {
            // One call takes out one entry, the oldest that matches, so a folder added twice needs
            // two removals. The erase invalidates the iterator, hence the immediate return.
            overlays_.erase(it);
            return;
        }
    }
}

std::optional<std::string> AppSchemeRoots::Resolve(const QUrl& url) const {
    if (url.scheme() != QLatin1String(kAppScheme)) {
        return std::nullopt;
    }
    const QString host = url.host().toLower();
    const auto root = roots_.find(host);
    // This comes before the overlays, so an overlay for a host without a root has no effect.
    if (root == roots_.end()) {
        return std::nullopt;
    }
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    // Newest overlay first, so that the view that registered last wins.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
        // With the subfolder "MsgPage", the path "MsgPage/x.htm" leaves the name "x.htm" (from
        // position 7 + 1). "MsgPage/a/x.htm" leaves "a/x.htm", which the slash test below passes
        // over. A file that no overlay has is looked for under the root.
        if (it->host != host || !path.startsWith(it->subfolder + QLatin1Char('/'))) {
            continue;
        }
        const QString name = path.mid(it->subfolder.size() + 1);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
            continue;
        }
        if (std::optional<std::string> file = ExistingFileUnder(it->folder, name)) {
            return file;
        }
    }
    return ExistingFileUnder(root->second, path);
}

AppSchemeRoots& AppRoots() {
    static AppSchemeRoots roots;
    return roots;
}

QUrl AppUrl(const QString& host, const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kAppScheme));
    url.setHost(host);
    // An address with a host needs a path that starts with a slash; QUrl treats it as invalid
    // otherwise.
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

void SetAppRoot(const std::wstring& host, const std::string& folder) {
    AppRoots().SetRoot(QString::fromStdWString(host), folder);
}

void AddAppOverlay(const std::wstring& host, const std::wstring& subfolder,
                   const std::string& folder) {
    AppRoots().AddOverlay(QString::fromStdWString(host), QString::fromStdWString(subfolder),
                          folder);
}

void RemoveAppOverlay(const std::wstring& host, const std::wstring& subfolder,
                      const std::string& folder) {
    AppRoots().RemoveOverlay(QString::fromStdWString(host), QString::fromStdWString(subfolder),
                             folder);
}

std::wstring AppAddress(const std::wstring& host, const std::wstring& path) {
    return AppUrl(QString::fromStdWString(host), QString::fromStdWString(path))
        .toString()
        .toStdWString();
}

QByteArray ContentTypeOf(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".htm", "text/html"},         {".html", "text/html"},  {".js", "text/javascript"},
        {".css", "text/css"},          {".png", "image/png"},   {".gif", "image/gif"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"}, {".svg", "image/svg+xml"},
        {".json", "application/json"},
    };
    const QString lower = QString::fromStdString(path).toLower();
    for (const auto& [extension, type] : kTypes) {
        // The dot is part of the comparison, so "a.html" does not match ".htm" and the order of
        // the table does not matter.
        if (lower.endsWith(QLatin1String(extension))) {
            return type;
        }
    }
    return "application/octet-stream";
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const std::optional<std::string> path = AppRoots().Resolve(job->requestUrl());
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads from the device after this method has returned, so the buffer lives on the
    // heap and the job, as its parent, deletes it. It holds a copy of the content, so the file can
    // close here.
    auto* buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(ContentTypeOf(*path), buffer);
}

}  // namespace vexa::web
