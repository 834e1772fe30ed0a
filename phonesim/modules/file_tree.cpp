/*
 * Keeps the simulated phone's storage areas and measures them by walking the host folder that
 * holds their files. The constructor sets up the areas and their root folders; a report then
 * combines an area's stored state and total with sizes counted afresh on each call. Sample files
 * are written straight to the host folder and only where nothing exists yet. One mutex guards both
 * the area settings and the list of paths whose next change is to fail, while the disk work runs
 * without it.
 */
#include "phonesim/modules/file_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include "phonesim/png_writer.h"

namespace vexa::phonesim {

namespace {

// 64-bit, so that products such as 8 * kGiB (8589934592) do not overflow an int.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The leading "/" has to go, because joining an absolute path would replace hostRoot: "/tmp/phone"
// and "/mnt/sdcard" give "/tmp/phone/mnt/sdcard".
std::filesystem::path HostPathOf(const std::filesystem::path& hostRoot, const std::string& root) {
    return hostRoot / std::filesystem::path(root).relative_path();
}

// What the files of a storage area take, in all and by content kind.
struct ContentBytes {
    // Every counted file adds to this, whatever its kind, so the kinds below can sum to less.
    std::uint64_t used = 0;
    std::uint64_t pictures = 0;
    std::uint64_t video = 0;
    std::uint64_t music = 0;
    std::uint64_t apps = 0;
};

// The content kind's counter a file adds to, by its extension; null for other files.
std::uint64_t* KindCounter(ContentBytes& content, const std::filesystem::path& file) {
    // Only the part from the last dot counts, in lower case: "IMG.JPG" is a picture. A name such
    // as ".nomedia" has no extension and so no kind.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Pointers to members rather than to counters, so that the one static table serves every
    // ContentBytes.
    static const std::map<std::string, std::uint64_t ContentBytes::*> kinds{
        {".png", &ContentBytes::pictures},  {".jpg", &ContentBytes::pictures},
        {".jpeg", &ContentBytes::pictures}, {".gif", &ContentBytes::pictures},
        {".bmp", &ContentBytes::pictures},  {".mp4", &ContentBytes::video},
        {".3gp", &ContentBytes::video},     {".avi", &ContentBytes::video},
        {".mkv", &ContentBytes::video},     {".mp3", &ContentBytes::music},
        {".ogg", &ContentBytes::music},     {".wav", &ContentBytes::music},
        {".aac", &ContentBytes::music},     {".m4a", &ContentBytes::music},
        {".amr", &ContentBytes::music},     {".apk", &ContentBytes::apps}};
    const auto kind = kinds.find(extension);
    return kind == kinds.end() ? nullptr : &(content.*(kind->second));
}

// The regular files below `folder`, except below `skipped`; links are not followed.
ContentBytes ContentOf(const std::filesystem::path& folder, const std::filesystem::path& skipped) {
    ContentBytes content;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    // An error ends the walk and the sums so far stand; a folder that cannot be opened gives all
    // zeros.
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end;
         walk.increment(error)) {
        // Only the descent is switched off; the loop's increment then moves on to the next
        // sibling. An empty `skipped` matches no entry.
        if (walk->path() == skipped) {
            walk.disable_recursion_pending();
            continue;
        }
        std::error_code ignored;
        if (walk->is_regular_file(ignored) && !walk->is_symlink(ignored)) {
            const std::uint64_t size = walk->file_size(ignored);
            content.used += size;
            if (std::uint64_t* counter = KindCounter(content, walk->path())) {
                *counter += size;
            }
        }
    }
    return content;
}

// A small picture: a colour gradient with a band across it.
std::string SamplePicture(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    RgbImage image(64, 48);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The band covers rows 21 to 27. Outside it red grows with x and green with y,
            // wrapping at 256: a red of 200 reaches 255 at x = 55 and starts again from 0 at x =
            // 56.
            const bool band = y > 20 && y < 28;
            image.Set(x, y, band ? 255 : static_cast<std::uint8_t>(red + x),
                      band ? 255 : static_cast<std::uint8_t>(green + y), band ? 255 : blue);
        }
    }
    return EncodePng(image);
}

void WriteIfMissing(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    // Looks at the link itself, not its target, so a dangling link also counts as present.
    // Existing files keep their contents when the sample is filled in again.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

PhoneFileTree::PhoneFileTree(std::filesystem::path hostRoot) : files_(std::move(hostRoot)) {
    // The order must follow StorageKind, because Area uses the enum value as the index. Only the
    // phone storage has a system share, 1536 MiB; for the others it stays 0.
    areas_ = {{kPhoneStorageRoot, "mounted", 8 * kGiB, 1536 * kMiB},
              {kSdCardRoot, "mounted", 16 * kGiB},
              {kDataPartitionRoot, "mounted", 4 * kGiB}};
    for (const StorageArea& area : areas_) {
        files_.MakeFolder(area.root);
    }
}

// Takes no lock: callers hold mutex_ for as long as they use the reference.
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
        // Only the copy is made under the lock; the walk over the files can take long and would
        // otherwise hold up the setters and the fault switch.
        std::lock_guard lock(mutex_);
        area = Area(kind);
    }
    // The card's folder lies inside the phone storage, so its files are left out there and count
    // for the card alone.
    const std::filesystem::path nested =
        kind == StorageKind::kPhoneStorage ? HostPathOf(HostRoot(), kSdCardRoot) : "";
    const ContentBytes content = ContentOf(HostPathOf(HostRoot(), area.root), nested);
    // Stops at 0 instead of wrapping when the files take more than the total: a total of 100 with
    // 130 used leaves 0 free.
    const std::uint64_t free = content.used < area.total ? area.total - content.used : 0;
    StorageReport report;
    report.state = area.state;
    report.root = area.root;
    report.used = content.used;
    const auto figure = [](std::uint64_t bytes) { return static_cast<std::int64_t>(bytes); };
    report.figures[0] = figure(area.total);
    report.figures[1] = figure(free);
    // The order of each array is the order the PC receives. Five values fill figures 2 to 6; the
    // card's four leave figure 6 at 0, and the data partition leaves all of 2 to 6 at 0.
    if (kind == StorageKind::kPhoneStorage) {
        const std::uint64_t kinds[] = {area.system, content.pictures, content.video, content.music,
                                       content.apps};
        std::transform(std::begin(kinds), std::end(kinds), report.figures + 2, figure);
    } else if (kind == StorageKind::kSdCard) {
        const std::uint64_t kinds[] = {content.music, content.pictures, content.video,
                                       content.apps};
        std::transform(std::begin(kinds), std::end(kinds), report.figures + 2, figure);
    }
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
    WriteIfMissing(phone / "Documents/旅行 照片 一.jpeg", SamplePicture(90, 90, 200));
    // Makes file_000.txt to file_599.txt, each holding its own name and a newline.
    for (int i = 0; i < kManyFilesCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file_%03d.txt", i);
        WriteIfMissing(HostPathOf(HostRoot(), kManyFilesFolder) / name, std::string(name) + "\n");
    }
    // /mnt/sdcard/Documents/Deep/ then components of 'd' up to a path of kLongFolderPathLength
    // characters; below it "abcd" makes a path of 255 characters and "abcde" one of 256.
    std::string longFolder = std::string(kPhoneStorageRoot) + "/Documents/Deep";
    // Each pass adds a slash and at most 100 characters. From 26 characters the path grows to 127,
    // then 228; then room is 250 - 228 - 1 = 21, and the last component brings it to exactly 250.
    while (longFolder.size() < kLongFolderPathLength) {
        const std::size_t room = kLongFolderPathLength - longFolder.size() - 1;
        longFolder += "/" + std::string(std::min<std::size_t>(room, 100), 'd');
    }
    WriteIfMissing(HostPathOf(HostRoot(), longFolder) / "abcd", "four\n");
    WriteIfMissing(HostPathOf(HostRoot(), longFolder) / "abcde", "five\n");
    WriteIfMissing(phone / "Documents/external_sd/kept.txt", "a folder named like the card\n");
    std::error_code error;
    std::filesystem::create_directories(phone / "Music", error);
    std::filesystem::create_directories(HostPathOf(HostRoot(), "/data/local/tmp"), error);
}

// Setting the same path twice makes two changes fail, since each one takes a single entry off the
// list.
void PhoneFileTree::FailNextChange(const std::string& phonePath) {
    std::lock_guard lock(mutex_);
    failingChanges_.push_back(phonePath);
}

// Finding and erasing happen under one lock, so two threads cannot spend the same entry. The path
// must match character for character; "/a/" does not match "/a".
bool PhoneFileTree::TakeChangeFailure(const std::string& phonePath) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(failingChanges_.begin(), failingChanges_.end(), phonePath);
    if (found == failingChanges_.end()) {
        return false;
    }
    failingChanges_.erase(found);
    return true;
}

}  // namespace vexa::phonesim
