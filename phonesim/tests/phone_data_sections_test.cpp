// The store sections of the call log, calendar, bookmarks, alarm clocks, settings,
// summary and installed packages: the sample phone saves to a file and loads back the same, and a
// saved value that is not the section's own is refused.
#include <gtest/gtest.h>

#include <json/value.h>

#include <string>

#include "phonesim/json_fields.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/bookmark_section.h"
#include "phonesim/modules/calendar_section.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/clock_section.h"
#include "phonesim/modules/setting_section.h"
#include "phonesim/modules/summary_section.h"
#include "phonesim/phone_store.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

// What a section holds, to compare two of them.
template <typename Section>
std::string Saved(const Section& section) {
    Json::Value value;
    section.Save(value);
    // JsonCpp keeps the members of an object sorted by name, so equal contents give equal text.
    return value.toStyledString();
}

// Saves the sample of seed 5 and loads it into a store set up with another seed. ASSERT_TRUE needs
// a function returning void and leaves only this one, so after a failure the caller still goes on
// to the next section.
template <typename Section>
void ExpectSampleSurvivesTheFile(const std::string& path) {
    PhoneStore store;
    store.UseSamplePhone(5);
    const std::string sample = Saved(store.Section<Section>());
    ASSERT_TRUE(store.SaveToFile(path));

    // The sections are filled from the file, not sampled again.
    PhoneStore loaded;
    // Seed 6 is chosen to differ: a section that kept its own sample instead of the file's content
    // would not match the text saved from seed 5.
    loaded.UseSamplePhone(6);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(Saved(loaded.Section<Section>()), sample) << Section::kName;
}

TEST(PhoneDataSectionsTest, SamplePhoneSurvivesTheFile) {
    test::TempFolders folders;
    const std::string path = folders.root() + "/phone.json";
    // Each call writes the same path anew, so the calls must run one after another.
    ExpectSampleSurvivesTheFile<CallLogSection>(path);
    ExpectSampleSurvivesTheFile<CalendarSection>(path);
    ExpectSampleSurvivesTheFile<BookmarkSection>(path);
    ExpectSampleSurvivesTheFile<ClockSection>(path);
    ExpectSampleSurvivesTheFile<SettingSection>(path);
    ExpectSampleSurvivesTheFile<SummarySection>(path);
    ExpectSampleSurvivesTheFile<AppSection>(path);
}

TEST(PhoneDataSectionsTest, SectionsRefuseValuesNotTheirOwn) {
    // An object with a usable counter, so the refusal has to come from `calls` being a text
    // instead of a list.
    Json::Value notAList(Json::objectValue);
    notAList["next_id"] = 1;
    notAList["calls"] = "none";
    Json::Value wrongMember;
    CallLogSection calls;
    calls.FillSample(1);
    // Starts from a form that the section wrote itself and spoils a single member, which shows
    // that Load checks inside the records too.
    calls.Save(wrongMember);
    wrongMember["calls"][0]["date"] = "yesterday";

    CallLogSection log;
    EXPECT_FALSE(log.Load(Json::Value("text")));
    EXPECT_FALSE(log.Load(notAList));
    EXPECT_FALSE(log.Load(wrongMember));
    CalendarSection calendar;
    // The sections below each get a value of the wrong kind, or an empty object that lacks the
    // members they need.
    EXPECT_FALSE(calendar.Load(Json::Value(Json::arrayValue)));
    BookmarkSection bookmarks;
    EXPECT_FALSE(bookmarks.Load(Json::Value(7)));
    ClockSection clocks;
    EXPECT_FALSE(clocks.Load(Json::Value(Json::objectValue)));
    SettingSection settings;
    EXPECT_FALSE(settings.Load(Json::Value(Json::objectValue)));
    SummarySection summary;
    EXPECT_FALSE(summary.Load(Json::Value(Json::arrayValue)));
    AppSection apps;
    apps.FillSample(1);
    Json::Value badIcon;
    apps.Save(badIcon);
    badIcon["apps"][0]["icon"] = "not base64!";
    EXPECT_FALSE(apps.Load(badIcon));
    // `apps` was filled with nine packages before the refused load. Had Load cleared or partly
    // replaced the list before reaching the bad icon, the count would differ.
    EXPECT_EQ(apps.apps.size(), 9u);  // a refused value changes nothing
}

TEST(PhoneDataSectionsTest, BytesTravelAsBase64) {
    // The lengths 0, 1, 2, 3 and 1000 cover each way base64 can end: 3 bytes need no padding, 2
    // need one "=", and 1 needs two, as does 1000 = 3 * 333 + 1. Strings with a zero byte are
    // given their length, or they would end there.
    for (const std::string& bytes : {std::string(), std::string("\0", 1), std::string("ab"),
                                     std::string("\xFF\x00\x7F", 3), std::string(1000, '\x89')}) {
        const Json::Value text = BytesToJson(bytes);
        std::string back;
        ASSERT_TRUE(BytesFromJson(text, back));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(BytesToJson("Man").asString(), "TWFu");
    EXPECT_EQ(BytesToJson("Ma").asString(), "TWE=");
    std::string out = "kept";
    // Three characters are no whole group of four, "!" is outside the alphabet, and 3 is not a
    // text. `out` must keep its old value through all three refusals.
    EXPECT_FALSE(BytesFromJson(Json::Value("TWF"), out));
    EXPECT_FALSE(BytesFromJson(Json::Value("TW!u"), out));
    EXPECT_FALSE(BytesFromJson(Json::Value(3), out));
    EXPECT_EQ(out, "kept");
}

TEST(PhoneDataSectionsTest, StoredRecordsTakeNewIds) {
    CallLogSection log;
    PhoneCall call;
    // An id of the caller's own, which Add replaces: both calls below pass 99 and get 1 and 2.
    call.id = 99;
    EXPECT_EQ(log.Add(call).id, 1);
    EXPECT_EQ(log.Add(call).id, 2);
    EXPECT_TRUE(log.Erase(1));
    // A second removal finds nothing and says so, and the other record keeps its id.
    EXPECT_FALSE(log.Erase(1));
    EXPECT_EQ(log.Find(2)->id, 2);

    CalendarSection calendar;
    PhoneEvent event;
    // Both reminders come without ids; Add numbers them one after the other and ties them to the
    // id it gives the event.
    event.reminders = {PhoneReminder{0, 0, 10}, PhoneReminder{0, 0, 20}};
    const PhoneEvent& stored = calendar.Add(event);
    EXPECT_EQ(stored.reminders[0].id, 1);
    EXPECT_EQ(stored.reminders[1].id, 2);
    EXPECT_EQ(stored.reminders[1].eventId, stored.id);
    PhoneEvent unknown;
    unknown.id = 42;
    // Replace does not add an event that is not there; it returns null.
    EXPECT_EQ(calendar.Replace(unknown), nullptr);
}

}  // namespace
}  // namespace vexa::phonesim
