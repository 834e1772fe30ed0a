// The simulated phone's installed packages: the phone's own (system) packages and those
// the user installed, each with its label, icon and where its package file lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct PhoneApp {
    // Who installed the package, as the phone reports it.
    enum Type : std::uint8_t { kHidden = 0, kSystem = 1, kUser = 2 };
    // Where it is installed.
    enum Storage : std::int32_t { kPhoneMemory = 1, kSdCard = 2 };

    std::string name;  // UTF-8 label
    std::string icon;  // PNG bytes; empty without an icon
    std::string package;
    std::string versionName;
    std::int32_t versionCode = 0;
    std::uint8_t type = kUser;
    std::int64_t installedAt = 0;  // milliseconds since 1970-01-01 UTC
    std::int32_t size = 0;         // of the package file, in bytes
    std::string path;              // of the package file on the phone
    std::string permissions;       // joined by ";"
    std::int32_t storage = kPhoneMemory;

    bool operator==(const PhoneApp&) const = default;
};

// Where the phone keeps the package file of a user package in that storage.
std::string UserAppPath(const std::string& package, std::int32_t storage);

struct AppSection : StoreSection {
    static constexpr const char* kName = "apps";

    std::vector<PhoneApp> apps;

    // Null when no package of that name is installed.
    PhoneApp* Find(const std::string& package);
    // Adds the package, or replaces the one of the same name in its place.
    void Install(PhoneApp app);
    // Removes a user package; false for a system package or one not installed.
    bool Uninstall(const std::string& package);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
