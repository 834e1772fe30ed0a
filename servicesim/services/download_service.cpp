/*
 * Makes sample packages, themes, pictures and wallpapers in memory and serves them by path, along
 * with redirects and byte ranges. The constructor fills files_ and redirects_ while there is no
 * route table yet; Register stores the table and routes the paths known so far, and files or
 * redirects added later are routed at once. The handlers end in Answer, which looks the path up
 * afresh for each request, so replaced bytes are served from then on. The mutex guards both maps,
 * the two switches and the table pointer.
 */
#include "servicesim/services/download_service.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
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
    // mkstemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal.
    char path[] = "/tmp/servicesim-download-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        return std::string();
    }
    ::close(fd);
    std::string bytes;
    // A failed write leaves the bytes empty, and the temporary file is removed in either case.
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

// PNG stores its numbers with the highest byte first: 48 goes out as 00 00 00 30.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined first. The type must have at least four characters.
void PutPngChunk(std::string& png, const char* type, const std::string& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutBigEndian(png,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// The picture the store's theme list shows for a theme: a gradient of the theme's own colour.
std::string StoreThemePicture(int seed) {
    constexpr std::uint32_t kWidth = 48;
    constexpr std::uint32_t kHeight = 80;
    std::string rows;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // A PNG row starts with a filter byte, so the raw picture has 80 * (1 + 48 * 3) = 11600
        // bytes.
        rows.push_back('\0');  // no filter
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // The seed sets the base colour and the position shades it. The top left pixel is (0,
            // 60, 200) for seed 0 and (70, 100, 150) for seed 1.
            rows.push_back(static_cast<char>((seed * 70 + y) & 0xFF));
            rows.push_back(static_cast<char>((seed * 40 + 60 + x) & 0xFF));
            rows.push_back(static_cast<char>((200 - seed * 50 + y / 2) & 0xFF));
        }
    }
    // compressBound gives the largest size the packed data can have. compress then sets size to
    // the real length, and the resize below cuts off the unused tail, which must not get into the
    // IDAT chunk.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                 reinterpret_cast<const Bytef*>(rows.data()),
                 static_cast<uLong>(rows.size())) != Z_OK) {
        return std::string();
    }
    packed.resize(size);
    std::string header;
    PutBigEndian(header, kWidth);
    PutBigEndian(header, kHeight);
    // The length is given because the zero bytes would otherwise end the string after two
    // characters.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string png = "\x89PNG\r\n\x1A\n";
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", packed);
    PutPngChunk(png, "IEND", std::string());
    return png;
}

std::string SampleWallpaper(const std::string& name) {
    // A JPEG's start and end markers around some filler: enough for a file to push.
    std::string bytes = "\xFF\xD8\xFF\xE0";
    // The filler byte is the length of the name, 3 for sky; the file comes to 4 + 4096 + 2 = 4102
    // bytes.
    bytes += std::string(4096, static_cast<char>(name.size()));
    bytes += "\xFF\xD9";
    return bytes;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The first term repeats every 256 bytes; the second adds one for each 4096 bytes, so byte
        // 0 is 0 and byte 4096 is 1. The result depends on the size alone, so a test can make the
        // same bytes again.
        bytes[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
    }
    return bytes;
}

// The first byte asked for by "bytes=N-" or "bytes=N-M"; nothing for any other header.
std::optional<std::size_t> RangeStart(const std::string& header) {
    constexpr char kPrefix[] = "bytes=";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (header.rfind(kPrefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string rest = header.substr(sizeof(kPrefix) - 1);
    char* end = nullptr;
    const unsigned long long start = std::strtoull(rest.c_str(), &end, 10);
    // For "bytes=100-199" the number ends at the dash and gives 100. For "bytes=-500" strtoull
    // takes the dash as a sign and stops at the end of the text, so the header counts as no range.
    if (end == rest.c_str() || *end != '-') {
        return std::nullopt;
    }
    return static_cast<std::size_t>(start);
}

}  // namespace

// routes_ is still null here, so the calls below fill the maps and Route does nothing.
DownloadService::DownloadService() {
    for (const SamplePackage& sample : kSamplePackages) {
        AddSampleApk(sample.package, sample.label);
    }
    int seed = 0;
    for (const char* id : kSampleThemes) {
        AddFile(std::string(kDownloadThemeFolder) + id + ".theme", SampleTheme(id));
        // The picture the theme list names (samples/store/theme_list.xml).
        AddFile(std::string(kDownloadThemeFolder) + id + ".png", StoreThemePicture(seed++));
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

// The paths are copied under the lock and routed after it, because Route locks the same mutex,
// which is not recursive. The table's address is kept for later additions, so the table must
// outlive them.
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
    // Add is called with the mutex released, so any lock it takes is never nested inside this one.
    // Before Register there is no table and the path just waits in its map.
    if (routes != nullptr) {
        routes->Add("GET", path, [this](const ServiceRequest& request) { return Answer(request); });
    }
}

void DownloadService::AddFile(const std::string& path, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        // A new string is made instead of changing the old one, so a reply that already shares the
        // old bytes keeps them intact.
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
    // Redirects are looked up first, so a path with both a redirect and a file answers 302.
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
    // The reply shares the file's bytes without copying them, and its pointer keeps them alive
    // after the lock is gone.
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
    // The part runs from the start to the end of the file: start 400 of 1000 gives offset 400,
    // length 600 and "bytes 400-999/1000".
    reply.sharedOffset = *start;
    reply.sharedLength = size - *start;
    reply.headers["Content-Range"] = "bytes " + std::to_string(*start) + "-" +
                                     std::to_string(size - 1) + "/" + std::to_string(size);
    return reply;
}

}  // namespace vexa::servicesim
