// The simulated phone's browser bookmarks, each with the id the phone gave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

struct PhoneBookmark {
    std::int64_t id = 0;
    std::string title;  // UTF-8
    std::string url;
    std::int32_t visits = 0;
    std::int64_t lastAccess = 0;  // milliseconds since 1970-01-01 UTC
    std::int64_t created = 0;
    std::string favIcon;  // image bytes
    std::string thumbIcon;
    std::string touchIcon;

    bool operator==(const PhoneBookmark&) const = default;
};

struct BookmarkSection : StoreSection {
    static constexpr const char* kName = "bookmarks";

    std::vector<PhoneBookmark> bookmarks;
    std::int64_t nextId = 1;

    const PhoneBookmark& Add(PhoneBookmark bookmark);
    bool Erase(std::int64_t id);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    void FillSample(std::uint32_t seed) override;
};

}  // namespace vexa::phonesim
