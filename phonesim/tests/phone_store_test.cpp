/*
 * Exercises a store that holds typed sections side by side, using two small sections defined here.
 * Each section turns itself into JSON and back and can fill itself with sample data; the store
 * creates it on first use and keeps its JSON under its kName. The tests send values through first
 * use, a file, a refused file and a snapshot, and check both what arrives and what stays untouched
 * when a load is refused.
 */
#include "phonesim/phone_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

struct NotesSection : StoreSection {
    static constexpr const char* kName = "notes";
    std::vector<std::string> notes;

    void Save(Json::Value& out) const override {
        out = Json::Value(Json::arrayValue);
        for (const auto& note : notes) {
            out.append(note);
        }
    }
    // The type check comes before the clear, so a refused value leaves the notes as they were.
    bool Load(const Json::Value& in) override {
        if (!in.isArray()) {
            return false;
        }
        notes.clear();
        for (const auto& note : in) {
            notes.push_back(note.asString());
        }
        return true;
    }
    // The seed becomes the number of notes, so a test can read off which seed reached the section.
    void FillSample(std::uint32_t seed) override { notes.assign(seed, "sample"); }
};

struct CountSection : StoreSection {
    static constexpr const char* kName = "count";
    int count = 0;
    void Save(Json::Value& out) const override { out = count; }
    bool Load(const Json::Value& in) override {
        count = in.asInt();
        return in.isInt();
    }
    void FillSample(std::uint32_t) override { count = 7; }
};

TEST(PhoneStore, SectionsStartEmptyOrAsTheSamplePhone) {
    PhoneStore empty;
    EXPECT_TRUE(empty.Section<NotesSection>().notes.empty());
    PhoneStore sample;
    sample.UseSamplePhone(3);
    EXPECT_EQ(sample.Section<NotesSection>().notes.size(), 3u);
    // Both calls must yield the same object, or changes made through one reference would be lost
    // to the next caller.
    EXPECT_EQ(&sample.Section<NotesSection>(), &sample.Section<NotesSection>());
}

TEST(PhoneStore, SavesAndLoadsEverySectionIncludingOnesNotUsedSince) {
    vexa::test::TempFolders folders;
    const std::string path = folders.root() + "/phone.json";
    {
        PhoneStore store;
        store.Section<NotesSection>().notes = {"a", "中文"};
        store.Section<CountSection>().count = 5;
        ASSERT_TRUE(store.SaveToFile(path));
    }
    PhoneStore reloaded;
    reloaded.UseSamplePhone(9);  // saved data wins over sample data
    ASSERT_TRUE(reloaded.LoadFromFile(path));
    EXPECT_EQ(reloaded.Section<NotesSection>().notes, (std::vector<std::string>{"a", "中文"}));
    // The count section was never used after the load: saving again keeps it.
    ASSERT_TRUE(reloaded.SaveToFile(path));
    // The 5 can reach this store only if the second one kept the count's JSON from its load and
    // wrote it back without a typed section.
    PhoneStore third;
    ASSERT_TRUE(third.LoadFromFile(path));
    EXPECT_EQ(third.Section<CountSection>().count, 5);
}

TEST(PhoneStore, RefusesFilesThatAreNotAStore) {
    vexa::test::TempFolders folders;
    PhoneStore store;
    store.Section<CountSection>().count = 2;
    EXPECT_FALSE(store.LoadFromFile(folders.root() + "/missing.json"));
    EXPECT_FALSE(store.LoadFromFile(folders.WriteFile("junk.json", "{not json")));
    // This is valid JSON, but its root is an array and so cannot hold sections by name.
    EXPECT_FALSE(store.LoadFromFile(folders.WriteFile("array.json", "[1,2]")));
    EXPECT_EQ(store.Section<CountSection>().count, 2);
}

TEST(PhoneStore, ReplaceTakesAWholeSnapshotOrNothing) {
    PhoneStore store;
    store.UseSamplePhone(2);
    store.Section<NotesSection>().notes = {"kept"};
    store.Section<CountSection>().count = 3;
    const Json::Value snapshot = store.Snapshot();

    // The state now differs from the snapshot in both sections, so a half-done replacement would
    // show as "kept" or 3.
    store.Section<NotesSection>().notes.clear();
    store.Section<CountSection>().count = 4;
    Json::Value refused = snapshot;
    refused["count"] = "four";  // the count section refuses it, after the notes took theirs
    EXPECT_FALSE(store.Replace(refused));
    EXPECT_FALSE(store.Replace(Json::Value(Json::arrayValue)));
    EXPECT_TRUE(store.Section<NotesSection>().notes.empty());
    EXPECT_EQ(store.Section<CountSection>().count, 4);

    ASSERT_TRUE(store.Replace(snapshot));
    EXPECT_EQ(store.Snapshot(), snapshot);
    // A section the snapshot does not hold starts again as on first use.
    Json::Value withoutNotes = snapshot;
    withoutNotes.removeMember("notes");
    ASSERT_TRUE(store.Replace(withoutNotes));
    // The seed 2 given to UseSamplePhone still applies after a replacement, hence two notes.
    EXPECT_EQ(store.Section<NotesSection>().notes, std::vector<std::string>(2, "sample"));
}

}  // namespace
}  // namespace vexa::phonesim
