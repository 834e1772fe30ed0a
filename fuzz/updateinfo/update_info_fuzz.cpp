// Arbitrary bytes as the app-update cache. The notice program's reader writes the user's
// choice back into a file that reads again with the same apps; the main program turns only
// complete, marked entries into download tasks, each a plain "<name>.apk" directly in the
// download folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/update_info_cache.h"
#include "app/ui/action_manager.h"
#include "notice/notavo/update_info_cache.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Keeps what is posted instead of running it.
class RecordingBus : public ActionManager {
  public:
    // Aborts on an action other than "add_task" or on null params. The params are copied, so
    // CheckMarkedApps can look at them after the posting call has returned.
    void Post(std::string_view action, const ActionParams* params) override {
        Check(action == "add_task" && params != nullptr);
        tasks.push_back(*params);
    }
    std::vector<ActionParams> tasks;
};

// Built once, as a static of the entry point, so the folders, the ini file, the environment
// variable and the bus are all in place before the first input is checked.
struct Setup {
    std::optional<vexa::platform::WorkFolder> program =
        vexa::platform::PrivateWorkFolder("fuzz-update-info");
    std::string cacheFile;
    std::string downloads;
    // Not owned: g_pActionManager holds the bus, and this pointer is kept to read the recorded
    // tasks.
    RecordingBus* bus = nullptr;

    Setup() {
        Check(program.has_value());
        const std::string cache = program->path() + "/cache";
        downloads = program->path() + "/downloads";
        std::filesystem::create_directories(cache + "/UpdateInfo");
        std::filesystem::create_directories(downloads);
        std::ofstream(program->path() + "/Mobivane.ini")
            << "[cache]\nCachePath=" << cache << "\n[download]\nAppPath=" << downloads << "\n";
        setenv("VEXA_PROGRAM_DIR", program->path().c_str(), 1);
        cacheFile = cache + "/UpdateInfo/UpdateInfo.xml";
        auto recording = std::make_unique<RecordingBus>();
        // Taken before the move, which leaves recording null.
        bus = recording.get();
        g_pActionManager.Reset(std::move(recording));
    }
};

// Order counts, and just these four fields are compared.
bool SameApps(const std::vector<vexa::notice::UpdatableAppInfo>& a,
              const std::vector<vexa::notice::UpdatableAppInfo>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].appName != b[i].appName || a[i].displayName != b[i].displayName ||
            a[i].newVersion != b[i].newVersion || a[i].iconPath != b[i].iconPath) {
            return false;
        }
    }
    return true;
}

void CheckNoticeReader(const Setup& setup) {
    const std::wstring path = vexa::text::Utf8ToWide(setup.cacheFile);
    Check(vexa::notice::UpdateInfoPath() == path);
    vexa::notice::UpdateInfoCache cache;
    if (!cache.Load(path)) {
        return;
    }
    Check(cache.ReadUpdatableCount() >= 0);
    const auto apps = cache.ReadUpdatableApps();
    // One '1' per app, so three apps give "111" and an empty list gives an empty text.
    cache.WriteUpdateSelection(std::wstring(apps.size(), L'1'));
    Check(cache.Save());

    vexa::notice::UpdateInfoCache again;
    Check(again.Load(path));
    Check(SameApps(again.ReadUpdatableApps(), apps));
}

void CheckMarkedApps(const Setup& setup) {
    setup.bus->tasks.clear();
    // Closed first so that the upgrade starts from the file just written, not from a cache still
    // open after an earlier input that returned early below.
    UpdateInfoCache::Close();
    if (!UpdateInfoCache::UpgradeMarkedApps()) {
        return;
    }
    UpdateInfoCache::Close();
    const std::filesystem::path folder(setup.downloads);
    for (const ActionParams& task : setup.bus->tasks) {
        const wchar_t* localFile = task.GetString("local_file");
        const wchar_t* name = task.GetString("task_name");
        Check(localFile != nullptr && name != nullptr && *name != L'\0');
        const std::filesystem::path file(vexa::text::WideToUtf8(localFile));
        // The comparison is by text: a file "<downloads>/../x.apk" has the parent
        // "<downloads>/..", which differs from the folder and aborts.
        Check(file.parent_path() == folder);
        // A task name with a slash fails here: "a/b" leads to the file name "b.apk", not
        // "a/b.apk".
        Check(file.filename().string() == vexa::text::WideToUtf8(name) + ".apk");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before a reader opens it.
    std::ofstream(setup.cacheFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Runs before the notice reader, whose Save rewrites the same file; in the other order the
    // main program's reader would not see the raw input.
    CheckMarkedApps(setup);
    CheckNoticeReader(setup);
    return 0;
}
