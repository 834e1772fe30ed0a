// AppSessionLink: what the app system needs of its session beyond command connections:
// whether there is one and how it reaches the phone, removing a file on the phone, and
// the session's file system for staging and uploading package files.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/korlib_callbacks.h"
#include "korlib/data/apk_staging.h"

namespace vexa {
class TSession;
}

struct AppSessionFacts {
    bool wifi = false;
    std::wstring serial;       // empty over Wi-Fi
    std::wstring tempApkPath;  // where a package file waits by default before its install
};

// Uploads the local file to the phone path with the progress callback; storedPath receives
// the phone path under which the file was stored (the upload picks a free name when the
// folder already holds one of that name).
using ApkUpload =
    std::function<bool(const std::wstring& localPath, const std::wstring& phonePath,
                       ProgressCallback callback, void* user, std::wstring& storedPath)>;

class AppSessionLink {
  public:
    virtual ~AppSessionLink() = default;
    // Nothing without a session.
    virtual std::optional<AppSessionFacts> Session() = 0;
    // Removes a file on the phone of that serial (USB); the outcome is not reported.
    virtual void RemovePhoneFile(const std::wstring& serial, const std::wstring& phonePath) = 0;
    // The storage figures of the session's file system; nothing without one.
    virtual std::optional<ApkStagingStorage> StagingStorage() = 0;
    // The file system's upload; empty without one.
    virtual ApkUpload Upload() = 0;
};

// The link to the connection manager's current session, asked anew on every call, and to
// that session's file system.
class CurrentSessionAppLink : public AppSessionLink {
  public:
    std::optional<AppSessionFacts> Session() override;
    void RemovePhoneFile(const std::wstring& serial, const std::wstring& phonePath) override;
    std::optional<ApkStagingStorage> StagingStorage() override;
    ApkUpload Upload() override;
};
