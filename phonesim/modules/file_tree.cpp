#include "phonesim/modules/file_tree.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "phonesim/png_writer.h"

namespace vexa::phonesim {

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::int64_t kBlockSize = 4096;

std::filesystem::path HostPathOf(const std::filesystem::path& hostRoot, const std::string& root) {
    return hostRoot / std::filesystem::path(root).relative_path();
}

// Bytes of the regular files below `folder`, except below `skipped`; links are not
// followed.
std::uint64_t UsedBytes(const std::filesystem::path& folder, const std::filesystem::path& skipped) {
    std::uint64_t used = 0;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end;
         walk.increment(error)) {
        if (walk->path() == skipped) {
            walk.disable_recursion_pending();
            continue;
        }
        std::error_code ignored;
        if (walk->is_regular_file(ignored) && !walk->is_symlink(ignored)) {
            used += walk->file_size(ignored);
        }
    }
    return used;
}

// A small picture: a colour gradient with a band across it.
std::string SamplePicture(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    RgbImage image(64, 48);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool band = y > 20 && y < 28;
            image.Set(x, y, band ? 255 : static_cast<std::uint8_t>(red + x),
                      band ? 255 : static_cast<std::uint8_t>(green + y), band ? 255 : blue);
        }
    }
    return EncodePng(image);
}

void WriteIfMissing(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

PhoneFileTree::PhoneFileTree(std::filesystem::path hostRoot) : files_(std::move(hostRoot)) {
    areas_ = {{kPhoneStorageRoot, "mounted", 8 * kGiB},
              {kSdCardRoot, "mounted", 16 * kGiB},
              {kDataPartitionRoot, "mounted", 4 * kGiB}};
    for (const StorageArea& area : areas_) {
        files_.MakeFolder(area.root);
    }
}

StorageArea& PhoneFileTree::Area(StorageKind kind) {
    return areas_.at(static_cast<std::size_t>(kind));
}

const StorageArea& PhoneFileTree::Area(StorageKind kind) const {
    return areas_.at(static_cast<std::size_t>(kind));
}

void PhoneFileTree::SetState(StorageKind kind, std::string state) {
    std::lock_guard lock(mutex_);
    Area(kind).state = std::move(state);
}

void PhoneFileTree::SetTotal(StorageKind kind, std::uint64_t total) {
    std::lock_guard lock(mutex_);
    Area(kind).total = total;
}

StorageReport PhoneFileTree::Report(StorageKind kind) const {
    StorageArea area;
    {
        std::lock_guard lock(mutex_);
        area = Area(kind);
    }
    const std::filesystem::path nested =
        kind == StorageKind::kPhoneStorage ? HostPathOf(HostRoot(), kSdCardRoot) : "";
    const std::uint64_t used = UsedBytes(HostPathOf(HostRoot(), area.root), nested);
    const std::uint64_t free = used < area.total ? area.total - used : 0;
    StorageReport report;
    report.state = area.state;
    report.root = area.root;
    report.figures[0] = static_cast<std::int64_t>(area.total);
    report.figures[1] = static_cast<std::int64_t>(free);
    report.figures[2] = kBlockSize;
    report.figures[3] = static_cast<std::int64_t>(area.total) / kBlockSize;
    report.figures[4] = static_cast<std::int64_t>(free) / kBlockSize;
    report.figures[5] = static_cast<std::int64_t>(used);
    return report;
}

void PhoneFileTree::FillSample() const {
    const std::filesystem::path phone = HostPathOf(HostRoot(), kPhoneStorageRoot);
    const std::filesystem::path card = HostPathOf(HostRoot(), kSdCardRoot);
    WriteIfMissing(phone / "DCIM/Camera/IMG_20140301_101500.png", SamplePicture(40, 80, 160));
    WriteIfMissing(phone / "DCIM/Camera/IMG_20140302_184512.png", SamplePicture(160, 60, 30));
    WriteIfMissing(phone / "Pictures/sunset.png", SamplePicture(200, 100, 20));
    WriteIfMissing(phone / "Documents/readme.txt", "Notes kept on the phone.\n");
    WriteIfMissing(phone / "Documents/shopping list.txt", "milk\neggs\nrice\n");
    WriteIfMissing(phone / "Download/会议记录 2014.txt", "周一上午十点开会。\n");
    WriteIfMissing(phone / ".nomedia", "");
    WriteIfMissing(card / "Photos/holiday.png", SamplePicture(20, 160, 90));
    WriteIfMissing(card / "Music/playlist.txt", "01 晴天.mp3\n02 稻香.mp3\n");
    std::error_code error;
    std::filesystem::create_directories(phone / "Music", error);
    std::filesystem::create_directories(HostPathOf(HostRoot(), "/data/local/tmp"), error);
}

}  // namespace vexa::phonesim
