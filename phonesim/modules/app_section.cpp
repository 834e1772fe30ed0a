/*
 * Keeps the simulated phone's packages in a list, saves and loads that list as JSON, and fills it
 * with samples. Install and Uninstall both build on Find, so installing a package again overwrites
 * its record in place instead of adding a second one. Nothing here takes a lock: callers sharing
 * the section between threads hold the store's lock, as the app module's handlers do.
 */
#include "phonesim/modules/app_section.h"

#include <algorithm>
#include <iterator>

#include "phonesim/json_fields.h"
#include "phonesim/png_writer.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {
namespace {

// A small square icon: a coloured disc on white.
std::string SampleIcon(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr int kSize = 24;
    RgbImage image(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Doubled coordinates keep the arithmetic whole, because the centre lies between
            // pixels 11 and 12: x = 11 gives -1 and x = 12 gives 1. On this scale the radius is
            // 24, so pixel (0, 12) with 529 + 1 is inside 576 and the corner with 529 + 529 is
            // outside.
            const int dx = 2 * x - kSize + 1;
            const int dy = 2 * y - kSize + 1;
            const bool inside = dx * dx + dy * dy <= kSize * kSize;
            image.Set(x, y, inside ? r : 255, inside ? g : 255, inside ? b : 255);
        }
    }
    return EncodePng(image);
}

struct SampleApp {
    const char* name;
    const char* package;
    const char* fileName;  // of a system package, below /system/app
};

constexpr SampleApp kSystemApps[] = {
    {"电话", "com.android.phone", "Phone.apk"},
    {"信息", "com.android.mms", "Mms.apk"},
    {"联系人", "com.android.contacts", "Contacts.apk"},
    {"设置", "com.android.settings", "Settings.apk"},
    {"浏览器", "com.android.browser", "Browser.apk"},
};

// These have no fileName because fill takes their path from UserAppPath and reads fileName for
// system packages only.
constexpr SampleApp kUserApps[] = {
    {"记事本", "org.sample.notes", nullptr},
    {"天气预报", "org.sample.weather", nullptr},
    {"Sudoku", "net.example.sudoku", nullptr},
    {"计算器 Pro", "net.example.calc_pro", nullptr},
};

}  // namespace

std::string UserAppPath(const std::string& package, std::int32_t storage) {
    return storage == PhoneApp::kSdCard ? "/mnt/asec/" + package + "-1/pkg.apk"
                                        : "/data/app/" + package + "-1.apk";
}

PhoneApp* AppSection::Find(const std::string& package) {
    const auto found = std::find_if(apps.begin(), apps.end(),
                                    [&](const PhoneApp& app) { return app.package == package; });
    // The pointer leads into the vector, so it must not be kept across a call that adds, removes
    // or reloads packages.
    return found == apps.end() ? nullptr : &*found;
}

void AppSection::Install(PhoneApp app) {
    if (PhoneApp* installed = Find(app.package)) {
        *installed = std::move(app);
    } else {
        apps.push_back(std::move(app));
    }
}

bool AppSection::Uninstall(const std::string& package) {
    const PhoneApp* app = Find(package);
    // An unknown package and a system package are refused alike, with the list unchanged.
    if (!app || app->type == PhoneApp::kSystem) {
        return false;
    }
    // Find returned an element of this vector, so subtracting data() gives its index.
    apps.erase(apps.begin() + (app - apps.data()));
    return true;
}

void AppSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    // The array is created even when there are no packages, because Load refuses an object without
    // one.
    Json::Value& list = out["apps"] = Json::Value(Json::arrayValue);
    for (const PhoneApp& app : apps) {
        Json::Value item;
        item["name"] = app.name;
        item["icon"] = BytesToJson(app.icon);
        item["package"] = app.package;
        item["version_name"] = app.versionName;
        item["version_code"] = app.versionCode;
        item["type"] = app.type;
        item["installed_at"] = Json::Int64(app.installedAt);
        item["size"] = app.size;
        item["path"] = app.path;
        item["permissions"] = app.permissions;
        item["storage"] = app.storage;
        list.append(item);
    }
}

bool AppSection::Load(const Json::Value& in) {
    if (!in.isObject() || !in["apps"].isArray()) {
        return false;
    }
    // Records gather in a separate list, so a bad one part way through leaves the current packages
    // untouched.
    std::vector<PhoneApp> loaded;
    for (const Json::Value& item : in["apps"]) {
        PhoneApp app;
        // The order matters: reading the name fails for an item that is not an object, so
        // item["icon"] is looked up only in a real object.
        if (!ReadMember(item, "name", app.name) || !BytesFromJson(item["icon"], app.icon) ||
            !ReadMember(item, "package", app.package) ||
            !ReadMember(item, "version_name", app.versionName) ||
            !ReadMember(item, "version_code", app.versionCode) ||
            !ReadMember(item, "type", app.type) ||
            !ReadMember(item, "installed_at", app.installedAt) ||
            !ReadMember(item, "size", app.size) || !ReadMember(item, "path", app.path) ||
            !ReadMember(item, "permissions", app.permissions) ||
            !ReadMember(item, "storage", app.storage)) {
            return false;
        }
        loaded.push_back(std::move(app));
    }
    apps = std::move(loaded);
    return true;
}

void AppSection::FillSample(std::uint32_t seed) {
    SampleValues sample(seed);
    apps.clear();
    const auto fill = [&](const SampleApp& description, std::uint8_t type) {
        PhoneApp app;
        app.name = description.name;
        app.icon = SampleIcon(static_cast<std::uint8_t>(sample.Below(200)),
                              static_cast<std::uint8_t>(sample.Below(200)),
                              static_cast<std::uint8_t>(sample.Below(200)));
        app.package = description.package;
        app.versionCode = static_cast<std::int32_t>(1 + sample.Below(300));
        // The name follows from the code: 237 becomes "3.37" and 5 becomes "1.5".
        app.versionName =
            std::to_string(1 + app.versionCode / 100) + "." + std::to_string(app.versionCode % 100);
        app.type = type;
        // Whole days in milliseconds after the sample epoch. The LL suffix makes the product 64
        // bits wide, as 30 days already exceed a signed 32-bit value.
        app.installedAt = kSampleEpochMs + sample.Below(90) * 86400000LL;
        app.size = static_cast<std::int32_t>(100000 + sample.Below(5000000));
        app.permissions = "android.permission.INTERNET";
        if (type == PhoneApp::kSystem) {
            app.path = std::string("/system/app/") + description.fileName;
            app.storage = PhoneApp::kPhoneMemory;
        } else {
            // Chosen before the path, which is derived from it.
            app.storage = sample.Below(3) == 0 ? PhoneApp::kSdCard : PhoneApp::kPhoneMemory;
            app.path = UserAppPath(app.package, app.storage);
        }
        apps.push_back(std::move(app));
    };
    for (const SampleApp& app : kSystemApps) {
        fill(app, PhoneApp::kSystem);
    }
    for (const SampleApp& app : kUserApps) {
        fill(app, PhoneApp::kUser);
    }
}

}  // namespace vexa::phonesim
