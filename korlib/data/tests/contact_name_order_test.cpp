// The order of the contact lists: pinyin for Chinese names, letters without regard to case
// for Latin ones, shorter names before longer ones that start alike.
#include "korlib/data/contact_name_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/contact.h"
#include "pinyin/KW.h"

namespace {

std::unique_ptr<vexa::Contact> Named(const wchar_t* family, const wchar_t* given = L"") {
    auto contact = std::make_unique<vexa::Contact>();
    contact->SetName(vexa::name_family, family);
    contact->SetName(vexa::name_given, given);
    return contact;
}

class ContactNameOrderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }
};

struct OrderCase {
    const wchar_t* family;
    const wchar_t* given;
    const wchar_t* laterFamily;
    const wchar_t* laterGiven;
};

TEST_F(ContactNameOrderTest, ComparesThePinyinOfEachCharacter) {
    const OrderCase cases[] = {
        {L"李", L"四", L"张", L"三"},           // li before zhang
        {L"Lei", L"Li", L"Lei", L"Lin"},        // "Li Lei" before "Lin Lei": i ends first
        {L"张", L"三", L"张", L"三丰"},         // two characters before three that start alike
        {L"Brown", L"anna", L"Adams", L"Bob"},  // "anna Brown" before "Bob Adams", case aside
        {L"陈", L"", L"Dai", L"Dora"},          // chen before dora
        {L"0", L"", L"a", L""},                 // digits before letters
    };
    for (const OrderCase& c : cases) {
        const auto earlier = Named(c.family, c.given);
        const auto later = Named(c.laterFamily, c.laterGiven);
        EXPECT_TRUE(ContactNameLess(*earlier, *later)) << earlier->GetFullName();
        EXPECT_FALSE(ContactNameLess(*later, *earlier)) << later->GetFullName();
    }
}

TEST_F(ContactNameOrderTest, NamesThatReadAlikeAreEqual) {
    const auto upper = Named(L"Lei", L"Li");
    const auto lower = Named(L"lei", L"li");
    EXPECT_FALSE(ContactNameLess(*upper, *lower));
    EXPECT_FALSE(ContactNameLess(*lower, *upper));
    // Leading white space does not count.
    const auto spaced = Named(L"Lei", L"  Li");
    EXPECT_FALSE(ContactNameLess(*spaced, *upper));
    EXPECT_FALSE(ContactNameLess(*upper, *spaced));
}

TEST_F(ContactNameOrderTest, CharactersWithoutReadingCompareByTheWholeNames) {
    // Neither U+AC00 nor U+AC01 has a pinyin reading.
    const auto first = Named(L"\uAC00\uAC01");
    const auto second = Named(L"\uAC01\uAC00");
    EXPECT_TRUE(ContactNameLess(*first, *second));
    EXPECT_FALSE(ContactNameLess(*second, *first));
}

TEST_F(ContactNameOrderTest, SortingAListReadsTheSameOrder) {
    std::vector<std::unique_ptr<vexa::Contact>> owned;
    for (const wchar_t* family :
         {L"张", L"Zoe", L"王", L"安", L"anna", L"单", L"李", L"Lu", L"\uAC00"}) {
        owned.push_back(Named(family));
    }
    std::vector<vexa::Contact*> list;
    for (const auto& contact : owned) {
        list.push_back(contact.get());
    }
    SortContactsByName(list);
    std::wstring names;
    for (vexa::Contact* contact : list) {
        names += contact->GetFullName() + L" ";
    }
    // Each character's reading counts on its own: "a" before "an", "z" before "zhang". The
    // character without reading sorts by "?", after the digits and before the letters.
    EXPECT_EQ(names, L"\uAC00 anna 安 单 Lu 李 王 Zoe 张 ");
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(ContactNameLess(*list[i], *list[i - 1])) << i;
    }
}

}  // namespace
