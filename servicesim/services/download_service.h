// The maker's download server for the task centre: app packages, themes and wallpapers by
// plain address, with byte ranges answered as a download server does ("Range: bytes=N-" gives
// 206 with "Content-Range", a start past the end 416), and on request the misbehaviour of a
// server that ignores the range and sends the whole file with 200, or one that never says
// how long a file is.
//
// Sample files: "/store/apk/<package>.apk" for the packages the store offers (small valid
// APKs of that package, newer than the sample phone's), "/store/theme/<id>.theme" for the
// store's themes, "/store/wallpaper/<name>.jpg". Tests add files and redirects of their own;
// a missing file is 404, a forced 500 is the simulator's fault switch.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

inline constexpr char kDownloadApkFolder[] = "/store/apk/";
inline constexpr char kDownloadThemeFolder[] = "/store/theme/";
inline constexpr char kDownloadWallpaperFolder[] = "/store/wallpaper/";
// Answers with a redirect to a local file ("file:///etc/hostname"), which no client of the
// suite may follow.
inline constexpr char kDownloadFileRedirectPath[] = "/store/redirect/local-file";
// The version code of every sample package: newer than any app of the sample phone.
inline constexpr int kDownloadSampleVersionCode = 9000;

class DownloadService {
  public:
    DownloadService();

    void Register(ServiceRoutes& routes);

    // Serves `bytes` at `path` from now on (replacing a file there).
    void AddFile(const std::string& path, std::string bytes);
    // Serves `size` bytes of a repeating pattern at `path`, held once in memory.
    void AddPatternFile(const std::string& path, std::size_t size);
    // Answers `path` with 302 and "Location: <location>".
    void AddRedirect(const std::string& path, const std::string& location);
    // The bytes served at `path`; empty when none.
    std::string File(const std::string& path) const;
    // True: a "Range" header is ignored and the whole file goes out with 200.
    void SetIgnoreRange(bool ignore);
    // True: whole files go out in chunks, without their length.
    void SetChunked(bool chunked);

  private:
    ServiceReply Answer(const ServiceRequest& request) const;
    void AddSampleApk(const std::string& package, const std::string& label);

    void Route(const std::string& path);

    mutable std::mutex mutex_;
    ServiceRoutes* routes_ = nullptr;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::map<std::string, std::string> redirects_;
    bool ignoreRange_ = false;
    bool chunked_ = false;
};

}  // namespace vexa::servicesim
