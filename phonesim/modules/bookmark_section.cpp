/*
 * Keeps the bookmarks in the order they were added and hands out their ids from a rising counter.
 * The counter is saved and loaded with the list, so numbering goes on where it stopped. Sample
 * bookmarks pass through the same Add as those from the PC and get their ids the same way.
 */
#include "phonesim/modules/bookmark_section.h"

#include <array>
#include <string_view>

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {

// Overwrites whatever id the caller set. The returned reference points into the vector, so it
// holds only until the list next changes; callers use it at once, under the store's lock.
const PhoneBookmark& BookmarkSection::Add(PhoneBookmark bookmark) {
    bookmark.id = nextId++;
    bookmarks.push_back(std::move(bookmark));
    return bookmarks.back();
}

bool BookmarkSection::Erase(std::int64_t id) {
    return std::erase_if(bookmarks, [id](const PhoneBookmark& b) { return b.id == id; }) > 0;
}

void BookmarkSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    // Saved on its own because it cannot be worked out from the list: after ids 1 to 5 are given
    // and 5 is erased, the next is still 6.
    out["next_id"] = Json::Int64(nextId);
    Json::Value& list = out["bookmarks"] = Json::Value(Json::arrayValue);
    for (const PhoneBookmark& bookmark : bookmarks) {
        Json::Value item;
        item["id"] = Json::Int64(bookmark.id);
        item["title"] = bookmark.title;
        item["url"] = bookmark.url;
        item["visits"] = bookmark.visits;
        item["last_access"] = Json::Int64(bookmark.lastAccess);
        item["created"] = Json::Int64(bookmark.created);
        item["fav_icon"] = BytesToJson(bookmark.favIcon);
        item["thumb_icon"] = BytesToJson(bookmark.thumbIcon);
        item["touch_icon"] = BytesToJson(bookmark.touchIcon);
        list.append(item);
    }
}

bool BookmarkSection::Load(const Json::Value& in) {
    std::int64_t next = 0;
    if (!ReadMember(in, "next_id", next) || !in["bookmarks"].isArray()) {
        return false;
    }
    // Everything is read into a local list first. A missing or mistyped field returns false with
    // the current bookmarks and counter untouched.
    std::vector<PhoneBookmark> loaded;
    for (const Json::Value& item : in["bookmarks"]) {
        PhoneBookmark bookmark;
        if (!ReadMember(item, "id", bookmark.id) || !ReadMember(item, "title", bookmark.title) ||
            !ReadMember(item, "url", bookmark.url) ||
            !ReadMember(item, "visits", bookmark.visits) ||
            !ReadMember(item, "last_access", bookmark.lastAccess) ||
            !ReadMember(item, "created", bookmark.created) ||
            !BytesFromJson(item["fav_icon"], bookmark.favIcon) ||
            !BytesFromJson(item["thumb_icon"], bookmark.thumbIcon) ||
            !BytesFromJson(item["touch_icon"], bookmark.touchIcon)) {
            return false;
        }
        loaded.push_back(std::move(bookmark));
    }
    bookmarks = std::move(loaded);
    nextId = next;
    return true;
}

void BookmarkSection::FillSample(std::uint32_t seed) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSites = {{
        {"百度一下", "https://www.baidu.com/"},
        {"新浪新闻", "https://news.sina.com.cn/"},
        {"Wikipedia", "https://en.wikipedia.org/"},
        {"天气预报", "https://weather.example.cn/"},
        {"Debian", "https://www.debian.org/"},
    }};
    // A 1x1 PNG stands in for a site's icon.
    static constexpr std::string_view kIcon{
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde", 33};
    // Visits and last access are drawn from this one object in turn, so reordering the draws would
    // change the sample made from a seed.
    SampleValues sample(seed);
    bookmarks.clear();
    // The counter restarts along with the emptied list, so the five samples get ids 1 to 5 and
    // nextId ends at 6.
    nextId = 1;
    for (std::size_t i = 0; i < kSites.size(); ++i) {
        PhoneBookmark bookmark;
        bookmark.title = kSites[i].first;
        bookmark.url = kSites[i].second;
        bookmark.visits = static_cast<std::int32_t>(sample.Below(50));
        // 86'400'000 ms is one day: the first site was created 30 days before the sample epoch,
        // the last 34. The cast keeps the product signed and 64 bits wide, as 30 days in
        // milliseconds no longer fit in 32 signed bits.
        bookmark.created = kSampleEpochMs - 86'400'000 * static_cast<std::int64_t>(30 + i);
        bookmark.lastAccess = kSampleEpochMs + sample.Below(86'400'000);
        if (i % 2 == 0) {
            // Indexes 0, 2 and 4 get an icon, so the sample holds bookmarks both with and without
            // one.
            bookmark.favIcon = kIcon;
        }
        Add(std::move(bookmark));
    }
}

}  // namespace vexa::phonesim
