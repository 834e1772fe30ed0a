// The phone's settings against the phone simulator: listing typed values, loading one
// kind, applying a setting, and the listings and settings that must fail.
#include "korlib/data/setting_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "korlib/data/tests/simulated_phone_test.h"
#include "phonesim/modules/setting_section.h"

namespace {

using vexa::Preference;
using vexa::PreferenceValue;
using vexa::phonesim::PhoneSetting;
using vexa::phonesim::PhoneSettingValue;
using vexa::phonesim::Reply;
using vexa::phonesim::SettingSection;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;

// Command numbers within module_setting. Tests pass them to Answer to put a prepared reply in
// place of the simulator's own for a listing or an apply.
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kApply = 9;

// Each test compares two sides: system_ holds the settings the code under test has cached, and
// PhoneHolds and PhoneSettings write and read what the simulated phone stores.
class SettingSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    SettingSystemTest() : SimulatedPhoneTest("127.0.0.165") {}
    void SetUp() override {
        // The base comes first because the system is built from *target_.
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TSettingSystemImpl>(*target_);
    }
    // Replaces the phone's whole list of settings, so the sample ones are gone and counts in a
    // test depend on its own data alone.
    void PhoneHolds(std::vector<PhoneSetting> settings) {
        WithSection<SettingSection>([&](SettingSection& s) { s.settings = std::move(settings); });
    }
    // Returns a copy, so what a test holds does not change with later requests.
    std::vector<PhoneSetting> PhoneSettings() {
        return WithSection<SettingSection>([](SettingSection& s) { return s.settings; });
    }

    // A value with an id and a type but no content. Tests that need content set it afterwards, and
    // the others rely on it being absent.
    static std::unique_ptr<PreferenceValue> Value(std::uint32_t id, std::uint32_t type) {
        auto value = std::make_unique<PreferenceValue>();
        value->SetId(id);
        value->SetValueType(type);
        return value;
    }

    std::unique_ptr<TSettingSystemImpl> system_;
};

TEST_F(SettingSystemTest, ListReadsEveryValueByItsType) {
    // A setting is its kind and its values, and a value is id, type, number and text. The blob is
    // built with an explicit length of 3 because its first byte is zero, and a plain literal would
    // end there and give an empty string.
    PhoneHolds({{7,
                 {{1, 1, 0xFE, {}},
                  {2, 2, -2, {}},
                  {3, 3, 0, "家里的WiFi"},
                  {4, 4, 0, std::string("\0\1\2", 3)},
                  {5, 5, 1ll << 40, {}},
                  {6, 6, 1, {}},
                  {7, 9, 0, {}}}},  // a type without payload stays in the setting
                {8, {}}});
    ASSERT_TRUE(system_->ListAll());
    EXPECT_TRUE(system_->IsLoaded());
    ASSERT_EQ(system_->GetCount(), 2);
    const Preference* setting = system_->GetAt(0);
    EXPECT_EQ(setting->GetType(), 7);
    ASSERT_EQ(setting->GetValueCount(), 7);
    EXPECT_EQ(setting->GetValueItem(0)->GetByteValue(), 0xFE);
    // The getter is unsigned: -2 on the phone comes back as the same 32 bits, 0xFFFFFFFE.
    EXPECT_EQ(setting->GetValueItem(1)->GetIntValue(), 0xFFFFFFFEu);
    EXPECT_STREQ(setting->GetValueItem(2)->GetStringValue(), L"家里的WiFi");
    ASSERT_EQ(setting->GetValueItem(3)->GetBlobValueSize(), 3u);
    EXPECT_EQ(setting->GetValueItem(3)->GetBlobValue()[2], 2);
    // Bit 40 lies beyond 32 bits, so a value cut to an int on the way would arrive as 0.
    EXPECT_EQ(setting->GetValueItem(4)->GetLongValue(), 1ull << 40);
    EXPECT_TRUE(setting->GetValueItem(5)->GetBoolValue());
    EXPECT_EQ(setting->GetValueItem(6)->GetValueType(), 9u);
    EXPECT_EQ(system_->GetAt(1)->GetValueCount(), 0);
    EXPECT_EQ(system_->GetAt(2), nullptr);
}

TEST_F(SettingSystemTest, AValueWithoutTypeEndsTheListing) {
    // The second setting breaks off at its second value, whose type is 0. The first setting stays
    // cached, the half-read second is dropped, and the third is not reached although it is well
    // formed.
    PhoneHolds({{1, {{1, 2, 5, {}}}}, {2, {{1, 2, 6, {}}, {2, 0, 0, {}}}}, {3, {}}});
    EXPECT_FALSE(system_->ListAll());
    EXPECT_FALSE(system_->IsLoaded());
    ASSERT_EQ(system_->GetCount(), 1);
    EXPECT_EQ(system_->GetAt(0)->GetType(), 1);
    EXPECT_EQ(korGetLastError(), kUntouchedError);

    // This body announces five values and then ends. Unlike the missing type above, running out of
    // bytes sets the decode error, and nothing stays in the cache.
    Answer(module_setting, kList, Reply{1, 1, WireWriter().Int32(1).Int32(5).Take()});
    EXPECT_FALSE(system_->ListAll());
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    EXPECT_EQ(system_->GetCount(), 0);
}

TEST_F(SettingSystemTest, LoadOneKind) {
    ASSERT_TRUE(system_->LoadPreference(3));
    ASSERT_EQ(system_->GetCount(), 1);
    EXPECT_EQ(system_->GetAt(0)->GetType(), 3);
    // One kind in the cache does not count as a loaded list; a successful ListAll does.
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_EQ(LastRequest().header.count, 1u);
    EXPECT_EQ(LastRequest().body, WireWriter().Int32(3).Take());

    // A failed load still empties the cache: setting 3 from the load before is gone.
    EXPECT_FALSE(system_->LoadPreference(99));  // the phone has no such setting
    EXPECT_EQ(system_->GetCount(), 0);
    // The reply decodes, but it carries kind 4 where 3 was asked for, so it is refused.
    Answer(module_setting, kList, Reply{1, 1, WireWriter().Int32(4).Int32(0).Take()});
    EXPECT_FALSE(system_->LoadPreference(3));
    EXPECT_EQ(system_->GetCount(), 0);
}

TEST_F(SettingSystemTest, ApplyWritesTheSettingAndFreesItsValues) {
    // Fills the cache first, so that the count of 0 after the apply shows that it was emptied.
    ASSERT_TRUE(system_->ListAll());
    Preference* setting = system_->NewPreference();
    std::unique_ptr<Preference> owned(setting);
    setting->SetType(2);
    auto brightness = Value(1, PreferenceValue::value_int);
    brightness->SetIntValue(200);
    // The blob gets no content on purpose. It stands between two other values, so a missing length
    // would shift the bytes of the bool after it.
    auto emptyBlob = Value(2, PreferenceValue::value_blob);
    auto automatic = Value(3, PreferenceValue::value_bool);
    automatic->SetBoolValue(false);
    for (const PreferenceValue* value : {brightness.get(), emptyBlob.get(), automatic.get()}) {
        setting->AddSubValueItem(value);
    }
    ASSERT_TRUE(system_->ApplyPreference(setting));
    // Success takes the values out of the setting but leaves the object itself alive, and the
    // test's unique_ptr deletes it.
    EXPECT_EQ(setting->GetValueCount(), 0);
    EXPECT_EQ(system_->GetCount(), 0);  // the cache is emptied first

    // The empty block keeps its length, so the phone reads the value behind it too.
    const PhoneSetting stored = PhoneSettings().at(1);
    ASSERT_EQ(stored.kind, 2);
    ASSERT_EQ(stored.values.size(), 3u);
    EXPECT_EQ(stored.values[0].number, 200);
    EXPECT_EQ(stored.values[1], (PhoneSettingValue{2, 4, 0, {}}));
    EXPECT_EQ(stored.values[2], (PhoneSettingValue{3, 6, 0, {}}));
}

TEST_F(SettingSystemTest, ASettingThatCannotTravelIsNotSent) {
    struct Case {
        const char* name;
        std::uint32_t id;
        std::uint32_t type;
    };
    // The listing test reads content for types 1 to 6, so 0 and 7 lie just outside that range. The
    // id case has a valid type, which leaves the id as the one reason to refuse.
    for (const Case& c : {Case{"id 0", 0, 2}, Case{"type 0", 1, 0}, Case{"type 7", 1, 7}}) {
        SCOPED_TRACE(c.name);
        Preference setting;
        setting.SetType(1);
        // A good value goes first, so a refusal on the second shows that the whole setting is
        // checked before a request leaves.
        setting.AddSubValueItem(Value(1, PreferenceValue::value_byte).get());
        setting.AddSubValueItem(Value(c.id, c.type).get());
        const std::size_t sent = RequestCount();
        EXPECT_FALSE(system_->ApplyPreference(&setting));
        EXPECT_EQ(RequestCount(), sent);
        // A refused setting keeps its values, while a successful apply removes them, so the caller
        // can still use it.
        EXPECT_EQ(setting.GetValueCount(), 2);
    }
}

TEST_F(SettingSystemTest, ACachedSettingIsWrittenBeforeTheCacheGoes) {
    ASSERT_TRUE(system_->ListAll());
    Preference* cached = system_->GetAt(0);
    // The kind is copied now because the apply empties the cache that holds this setting, and the
    // pointer must not be used after that.
    const std::int32_t kind = cached->GetType();
    cached->GetValueItem(0)->SetIntValue(3);
    ASSERT_TRUE(system_->ApplyPreference(cached));
    EXPECT_EQ(system_->GetCount(), 0);
    const PhoneSetting stored = PhoneSettings().at(0);
    EXPECT_EQ(stored.kind, kind);
    EXPECT_EQ(stored.values.at(0).number, 3);
}

TEST_F(SettingSystemTest, ApplyWantsOneOkInAnyCase) {
    Preference setting;
    setting.AddSubValueItem(Value(1, PreferenceValue::value_long).get());
    Answer(module_setting, kApply, Reply{1, 1, WireWriter().Text("Ok").Take()});
    // A second setting is needed because the successful apply strips the first of its values, and
    // the refusals below must start with one to show that they keep it.
    Preference kept;
    kept.AddSubValueItem(Value(1, PreferenceValue::value_long).get());
    EXPECT_TRUE(system_->ApplyPreference(&setting));
    // The right word is not enough: with a count of 0 in the reply the apply fails.
    Answer(module_setting, kApply, Reply{1, 0, WireWriter().Text("OK").Take()});
    EXPECT_FALSE(system_->ApplyPreference(&kept));
    Answer(module_setting, kApply, Reply{1, 1, WireWriter().Text("FAILED").Take()});
    EXPECT_FALSE(system_->ApplyPreference(&kept));
    EXPECT_EQ(kept.GetValueCount(), 1);
}

}  // namespace
