#include "servicesim/services/download_service.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "outside/apsis/tools/test_apk.h"

namespace vexa::servicesim {
namespace {

// The store's offers (samples/store/check_upgrade.xml) and their labels.
struct SamplePackage {
    const char* package;
    const char* label;
};
constexpr SamplePackage kSamplePackages[] = {
    {"com.android.browser", "浏览器"},
    {"org.sample.notes", "记事本"},
    {"org.sample.weather", "天气预报"},
    {"net.example.sudoku", "Sudoku"},
};
constexpr const char* kSampleThemes[] = {"7001", "7002", "7003"};
constexpr const char* kSampleWallpapers[] = {"sky", "sea"};

// Writes through a private temporary file, since the archive writer writes files.
template <typename Write>
std::string BytesWrittenBy(Write write) {
    char path[] = "/tmp/servicesim-download-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        return std::string();
    }
    ::close(fd);
    std::string bytes;
    if (write(std::string(path))) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ::unlink(path);
    return bytes;
}

std::string SampleTheme(const std::string& id) {
    const std::string info = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<theme id=\"" + id +
                             "\" name=\"theme " + id + "\"/>\n";
    return BytesWrittenBy([&](const std::string& path) {
        return apsis::WriteZip(
            path, {{"assets/xml/ThemeInfo.xml", info}, {"preview.png", std::string(64, '\x89')}});
    });
}

std::string SampleWallpaper(const std::string& name) {
    // A JPEG's start and end markers around some filler: enough for a file to push.
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes += std::string(4096, static_cast<char>(name.size()));
    bytes += "\xFF\xD9";
    return bytes;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
    }
    return bytes;
}

// The first byte asked for by "bytes=N-" or "bytes=N-M"; nothing for any other header.
std::optional<std::size_t> RangeStart(const std::string& header) {
    constexpr char kPrefix[] = "bytes=";
    if (header.rfind(kPrefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string rest = header.substr(sizeof(kPrefix) - 1);
    char* end = nullptr;
    const unsigned long long start = std::strtoull(rest.c_str(), &end, 10);
    if (end == rest.c_str() || *end != '-') {
        return std::nullopt;
    }
    return static_cast<std::size_t>(start);
}

}  // namespace

DownloadService::DownloadService() {
    for (const SamplePackage& sample : kSamplePackages) {
        AddSampleApk(sample.package, sample.label);
    }
    for (const char* id : kSampleThemes) {
        AddFile(std::string(kDownloadThemeFolder) + id + ".theme", SampleTheme(id));
    }
    for (const char* name : kSampleWallpapers) {
        AddFile(std::string(kDownloadWallpaperFolder) + name + ".jpg", SampleWallpaper(name));
    }
    AddRedirect(kDownloadFileRedirectPath, "file:///etc/hostname");
}

void DownloadService::AddSampleApk(const std::string& package, const std::string& label) {
    apsis::TestApk apk;
    apk.packageName = package;
    apk.versionCode = kDownloadSampleVersionCode;
    apk.versionName = "9.0";
    apk.label = label;
    apk.permissions = {"android.permission.INTERNET"};
    // Room for a download to be broken off and resumed.
    apk.extraFiles.push_back({"assets/filler.bin", Pattern(16 * 1024), true});
    std::string bytes =
        BytesWrittenBy([&](const std::string& path) { return apsis::WriteTestApk(path, apk); });
    AddFile(kDownloadApkFolder + package + ".apk", std::move(bytes));
}

void DownloadService::Register(ServiceRoutes& routes) {
    std::vector<std::string> paths;
    {
        std::lock_guard lock(mutex_);
        routes_ = &routes;
        for (const auto& [path, file] : files_) {
            paths.push_back(path);
        }
        for (const auto& [path, location] : redirects_) {
            paths.push_back(path);
        }
    }
    for (const std::string& path : paths) {
        Route(path);
    }
}

void DownloadService::Route(const std::string& path) {
    ServiceRoutes* routes = nullptr;
    {
        std::lock_guard lock(mutex_);
        routes = routes_;
    }
    if (routes != nullptr) {
        routes->Add("GET", path, [this](const ServiceRequest& request) { return Answer(request); });
    }
}

void DownloadService::AddFile(const std::string& path, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        files_[path] = std::make_shared<const std::string>(std::move(bytes));
    }
    Route(path);
}

void DownloadService::AddPatternFile(const std::string& path, std::size_t size) {
    AddFile(path, Pattern(size));
}

void DownloadService::AddRedirect(const std::string& path, const std::string& location) {
    {
        std::lock_guard lock(mutex_);
        redirects_[path] = location;
    }
    Route(path);
}

std::string DownloadService::File(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(path);
    return found == files_.end() ? std::string() : *found->second;
}

void DownloadService::SetChunked(bool chunked) {
    std::lock_guard lock(mutex_);
    chunked_ = chunked;
}

void DownloadService::SetIgnoreRange(bool ignore) {
    std::lock_guard lock(mutex_);
    ignoreRange_ = ignore;
}

ServiceReply DownloadService::Answer(const ServiceRequest& request) const {
    std::lock_guard lock(mutex_);
    if (const auto redirect = redirects_.find(request.path); redirect != redirects_.end()) {
        ServiceReply reply{302, "text/html; charset=utf-8", "<html><body>moved</body></html>"};
        reply.headers["Location"] = redirect->second;
        return reply;
    }
    const auto found = files_.find(request.path);
    if (found == files_.end()) {
        return ServiceReply{404, "text/html; charset=utf-8", "<html><body>404</body></html>"};
    }
    ServiceReply reply{200, "application/octet-stream", std::string()};
    reply.shared = found->second;
    const std::size_t size = found->second->size();
    reply.sharedLength = size;
    reply.chunked = chunked_;
    const std::optional<std::size_t> start =
        ignoreRange_ ? std::nullopt : RangeStart(request.Header("range"));
    if (!start) {
        return reply;
    }
    if (*start >= size) {
        ServiceReply refused{416, "text/html; charset=utf-8", "<html><body>416</body></html>"};
        refused.headers["Content-Range"] = "bytes */" + std::to_string(size);
        return refused;
    }
    reply.status = 206;
    reply.sharedOffset = *start;
    reply.sharedLength = size - *start;
    reply.headers["Content-Range"] = "bytes " + std::to_string(*start) + "-" +
                                     std::to_string(size - 1) + "/" + std::to_string(size);
    return reply;
}

}  // namespace vexa::servicesim
