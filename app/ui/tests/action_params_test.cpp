/*
 * Checks a container that keeps typed values under text keys. Kinds() is a table of seven kinds of
 * value, each with small functions that store a numbered value and read it back singly or as a
 * list, so one test body can run the same rule over the kinds. The rules are that a repeated value
 * of the same kind grows a list, a value of another kind is dropped, and a getter of the wrong
 * kind answers a zero value or null. Further tests cover null input, pointers that stay valid and
 * deep copies.
 */
#include "app/ui/action_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour) {
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    return t;
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return std::memcmp(&a, &b, sizeof(SYSTEMTIME)) == 0;
}

// One kind of value: how to set a first, a second and a third value, and what the single
// getter and the list getter report.
struct KindCase {
    const char* name;
    ActionParamType single;
    std::function<void(ActionParams&, int)> set;             // sets value number n
    std::function<bool(const ActionParams&)> singleIsEmpty;  // the single getter gives 0/null
    std::function<bool(const ActionParams&)> singleIsFirst;  // ... gives value number 0
    std::function<std::size_t(const ActionParams&)> listSize;
    // Takes the element index and then the number of the value expected there. It dereferences the
    // list getter's result unchecked, so listSize must have shown enough elements first.
    std::function<bool(const ActionParams&, std::size_t, int)> listHolds;
};

const char* kKey = "k";

// Value number n differs from its neighbours within a kind: Int stores 10, 11 and 12 for 0, 1 and
// 2, so a lost, repeated or swapped element shows up. Int starts at 10 because a stored 0 could
// not be told from the getter's answer for an absent key.
std::vector<KindCase> Kinds() {
    return {
        {"Int", ActionParamType::Int, [](ActionParams& p, int n) { p.SetInt(kKey, 10 + n); },
         [](const ActionParams& p) { return p.GetInt(kKey) == 0; },
         [](const ActionParams& p) { return p.GetInt(kKey) == 10; },
         [](const ActionParams& p) { return p.GetIntList(kKey) ? p.GetIntList(kKey)->size() : 0; },
         [](const ActionParams& p, std::size_t i, int n) {
             return (*p.GetIntList(kKey))[i] == 10 + n;
         }},
        {"Int64", ActionParamType::Int64,
         [](ActionParams& p, int n) { p.SetInt64(kKey, (std::int64_t{1} << 40) + n); },
         [](const ActionParams& p) { return p.GetInt64(kKey) == 0; },
         [](const ActionParams& p) { return p.GetInt64(kKey) == (std::int64_t{1} << 40); },
         [](const ActionParams& p) {
             return p.GetInt64List(kKey) ? p.GetInt64List(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             // 1 << 40 does not fit in 32 bits: cut to 32 bits, value number 2 would come back as
             // 2 instead of 1099511627778.
             return (*p.GetInt64List(kKey))[i] == (std::int64_t{1} << 40) + n;
         }},
        {"Time", ActionParamType::Time,
         [](ActionParams& p, int n) { p.SetTime(kKey, Time(2013, 5, 1 + n, 8)); },
         [](const ActionParams& p) { return SameTime(p.GetTime(kKey), SYSTEMTIME{}); },
         [](const ActionParams& p) { return SameTime(p.GetTime(kKey), Time(2013, 5, 1, 8)); },
         [](const ActionParams& p) {
             return p.GetTimeList(kKey) ? p.GetTimeList(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             return SameTime((*p.GetTimeList(kKey))[i], Time(2013, 5, 1 + n, 8));
         }},
        {"AnsiText", ActionParamType::AnsiText,
         [](ActionParams& p, int n) { p.SetAnsiString(kKey, std::to_string(n).c_str()); },
         [](const ActionParams& p) { return p.GetAnsiString(kKey) == nullptr; },
         [](const ActionParams& p) { return std::string(p.GetAnsiString(kKey)) == "0"; },
         [](const ActionParams& p) {
             return p.GetAnsiStringList(kKey) ? p.GetAnsiStringList(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             return (*p.GetAnsiStringList(kKey))[i] == std::to_string(n);
         }},
        {"Text", ActionParamType::Text,
         [](ActionParams& p, int n) { p.SetString(kKey, L"图片" + std::to_wstring(n)); },
         [](const ActionParams& p) { return p.GetString(kKey) == nullptr; },
         [](const ActionParams& p) { return std::wstring(p.GetString(kKey)) == L"图片0"; },
         [](const ActionParams& p) {
             return p.GetStringList(kKey) ? p.GetStringList(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             return (*p.GetStringList(kKey))[i] == L"图片" + std::to_wstring(n);
         }},
        {"Blob", ActionParamType::Blob,
         [](ActionParams& p, int n) {
             // The zero byte in front shows that the length decides and not a terminator: a copy
             // that stopped at the first zero would hold nothing. Value number 1 is the bytes 0,
             // 1, 255.
             const std::uint8_t bytes[] = {0, static_cast<std::uint8_t>(n), 0xFF};
             p.SetBlob(kKey, bytes, 3);
         },
         [](const ActionParams& p) { return p.GetBlob(kKey) == nullptr; },
         [](const ActionParams& p) {
             return p.GetBlob(kKey)->bytes == std::vector<std::uint8_t>{0, 0, 0xFF};
         },
         [](const ActionParams& p) {
             return p.GetBlobList(kKey) ? p.GetBlobList(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             return (*p.GetBlobList(kKey))[i].bytes ==
                    std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(n), 0xFF};
         }},
        {"Triple", ActionParamType::Triple,
         [](ActionParams& p, int n) {
             // Only value number 0 has a null second text, so a list of three holds both an absent
             // and a present one.
             p.SetTriple(kKey, static_cast<std::uint8_t>(n), L"a", n ? L"b" : nullptr);
         },
         [](const ActionParams& p) { return p.GetTriple(kKey) == nullptr; },
         [](const ActionParams& p) {
             return *p.GetTriple(kKey) == ActionTriple{0, L"a", std::nullopt};
         },
         [](const ActionParams& p) {
             return p.GetTripleList(kKey) ? p.GetTripleList(kKey)->size() : 0;
         },
         [](const ActionParams& p, std::size_t i, int n) {
             return (*p.GetTripleList(kKey))[i] ==
                    ActionTriple{static_cast<std::uint8_t>(n), L"a",
                                 n ? std::optional<std::wstring>(L"b") : std::nullopt};
         }},
    };
}

TEST(ActionParams, SettingAKeyAgainTurnsItIntoAListInPostingOrder) {
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        ActionParams params;
        kind.set(params, 0);
        EXPECT_EQ(params.GetType(kKey), kind.single);
        EXPECT_TRUE(kind.singleIsFirst(params));
        EXPECT_EQ(kind.listSize(params), 0u);

        kind.set(params, 1);
        kind.set(params, 2);
        // Relies on each list type standing directly after its single type in ActionParamType, as
        // IntList is Int + 1; a new enumerator between the two would fail here.
        EXPECT_EQ(static_cast<int>(params.GetType(kKey)), static_cast<int>(kind.single) + 1);
        EXPECT_TRUE(kind.singleIsEmpty(params)) << "a list is not a single value";
        // ASSERT rather than EXPECT, because listHolds below dereferences the list and indexes it
        // up to 2. A failure here ends the whole test, so later kinds are not tried.
        ASSERT_EQ(kind.listSize(params), 3u);
        for (int n = 0; n < 3; ++n) {
            EXPECT_TRUE(kind.listHolds(params, static_cast<std::size_t>(n), n)) << n;
        }
    }
}

// Tries the 42 ordered pairs of different kinds. For Int then Int64, GetInt still answers 10 and
// GetInt64 answers 0, so the second value neither replaces nor converts the first.
TEST(ActionParams, AValueOfAnotherKindIsDroppedAndTheEntryKept) {
    for (const KindCase& held : Kinds()) {
        for (const KindCase& other : Kinds()) {
            if (held.single == other.single) {
                continue;
            }
            SCOPED_TRACE(std::string(held.name) + " then " + other.name);
            ActionParams params;
            held.set(params, 0);
            other.set(params, 1);
            EXPECT_EQ(params.GetType(kKey), held.single);
            EXPECT_TRUE(held.singleIsFirst(params));
            EXPECT_TRUE(other.singleIsEmpty(params));
        }
    }
}

TEST(ActionParams, GettersOfAnAbsentKeyAnswerZeroNullOrZeroTime) {
    ActionParams params;
    // An unrelated entry keeps the container from being empty, so the getters must really look at
    // the key and not only at whether something is stored.
    params.SetInt("Theme_Item", 4);
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(kind.singleIsEmpty(params));
        EXPECT_EQ(kind.listSize(params), 0u);
    }
    EXPECT_EQ(params.GetType(kKey), ActionParamType::None);
    EXPECT_FALSE(params.HasValue(kKey));
    EXPECT_EQ(params.GetInt("theme_item"), 0) << "keys are case-sensitive";
    EXPECT_EQ(params.GetInt("Theme_Item"), 4);
    EXPECT_EQ(params.GetInt64("Theme_Item"), 0) << "an Int is not an Int64";
}

TEST(ActionParams, NullTextsBecomeEmptyTextsAndNullTripleTextsStayAbsent) {
    ActionParams params;
    params.SetString("task_name", static_cast<const wchar_t*>(nullptr));
    params.SetAnsiString("narrow", nullptr);
    // Null data with a length of 12 and real data with a length of -1 both store an empty blob.
    // The entry exists all the same, so GetBlob below can be dereferenced.
    params.SetBlob("blob", nullptr, 12);
    params.SetBlob("negative", "abc", -1);
    params.SetTriple("triple", 1, nullptr, nullptr);

    // Null from the getter says that the key holds no single text, so a stored null has to read
    // back as an empty text to stay distinct from that.
    ASSERT_NE(params.GetString("task_name"), nullptr);
    EXPECT_STREQ(params.GetString("task_name"), L"");
    ASSERT_NE(params.GetAnsiString("narrow"), nullptr);
    EXPECT_STREQ(params.GetAnsiString("narrow"), "");
    EXPECT_TRUE(params.GetBlob("blob")->bytes.empty());
    EXPECT_TRUE(params.GetBlob("negative")->bytes.empty());
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_EQ(*params.GetTriple("triple"), (ActionTriple{1, std::nullopt, std::nullopt}));
    EXPECT_TRUE(params.HasValue("triple"));
}

TEST(ActionParams, TheTaskCategoryExampleKeepsBothValues) {
    ActionParams params;
    params.SetInt("task_category", 2);
    params.SetInt("task_category", 5);
    EXPECT_EQ(params.GetType("task_category"), ActionParamType::IntList);
    // The first value is not kept as a fallback; once the key holds a list, only the list getter
    // reaches 2 and 5.
    EXPECT_EQ(params.GetInt("task_category"), 0);
    EXPECT_EQ(*params.GetIntList("task_category"), (std::vector<std::int32_t>{2, 5}));
}

TEST(ActionParams, PointersHandedOutSurviveLaterKeys) {
    ActionParams params;
    params.SetString("first", L"a");
    const wchar_t* text = params.GetString("first");
    for (int i = 0; i < 100; ++i) {
        params.SetString("other" + std::to_string(i), L"x");
    }
    // Compares addresses, not texts. A std::wstring usually keeps so short a text inside itself,
    // so a container that moved such entries while growing by 100 keys would hand out a different
    // address.
    EXPECT_EQ(text, params.GetString("first"));
    EXPECT_STREQ(text, L"a");
}

TEST(ActionParams, CloneIsDeepAndOutlivesItsSource) {
    auto source = std::make_unique<ActionParams>();
    for (const KindCase& kind : Kinds()) {
        kind.set(*source, 0);  // every kind under one key: only the first, an Int, sticks
    }
    source->SetString("add_pics_path", L"/home/u/1.jpg");
    source->SetString("add_pics_path", L"/home/u/2.jpg");
    source->SetString("export_path", L"/tmp/out");
    source->SetTriple("triple", 7, L"x", L"y");
    source->SetBlob("blob", "\x01\x02", 2);
    source->SetTime("when", Time(2014, 2, 3, 4));
    source->SetInt64("task", 0x1234567890);

    std::unique_ptr<ActionParams> copy = source->Clone();
    // Different addresses show that the copy has its own storage; equal contents alone would also
    // hold for a shared one.
    EXPECT_NE(copy->GetString("export_path"), source->GetString("export_path"));
    EXPECT_NE(copy->GetStringList("add_pics_path"), source->GetStringList("add_pics_path"));

    source->SetString("add_pics_path", L"/home/u/3.jpg");
    source->SetString("new_key", L"later");
    // The source goes away before the copy is read, so the checks below cover ownership as well as
    // contents.
    source.reset();

    // 10 is Int value number 0; the six values of other kinds set under the same key left it as it
    // was.
    EXPECT_EQ(copy->GetInt(kKey), 10);
    EXPECT_EQ(*copy->GetStringList("add_pics_path"),
              (std::vector<std::wstring>{L"/home/u/1.jpg", L"/home/u/2.jpg"}));
    EXPECT_STREQ(copy->GetString("export_path"), L"/tmp/out");
    EXPECT_EQ(*copy->GetTriple("triple"), (ActionTriple{7, L"x", L"y"}));
    EXPECT_EQ(copy->GetBlob("blob")->bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(SameTime(copy->GetTime("when"), Time(2014, 2, 3, 4)));
    EXPECT_EQ(copy->GetInt64("task"), 0x1234567890);
    EXPECT_FALSE(copy->HasValue("new_key"));
}

}  // namespace
