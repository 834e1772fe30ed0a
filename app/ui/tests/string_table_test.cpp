/*
 * Checks that texts are found by number, that numbers without a text give an empty string, and
 * that a second thread gets the same answers.
 */
#include "app/ui/string_table.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(StringTable, HoldsTheTextsByNumberAsTheyStand) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(vexa::app::StringTableProblems().empty())
        << vexa::app::StringTableProblems().front();
    const struct {
        UINT id;
        const wchar_t* text;
    } cases[] = {
        {719, L"放弃"},         {720, L"重试"},
        {721, L"忽略"},         {722, L"取消"},
        {723, L"继续"},         {724, L"确定"},
        {725, L"是(Y)"},        {726, L"否(N)"},
        {319, L"正在取消..."},  {661, L"正在取消，请稍候..."},
        {388, L"VEXA手机祖纳"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadResString(c.id), c.text) << c.id;
    }
    EXPECT_EQ(LoadResString(0), L"");
    EXPECT_EQ(LoadResString(999999), L"");
}

TEST(StringTable, AnswersFromEveryThread) {
    std::wstring fromWorker;
    std::thread worker([&] { fromWorker = LoadResString(724); });
    // The join must come before the read, or the two threads would race on fromWorker.
    worker.join();
    EXPECT_EQ(fromWorker, L"确定");
    const std::vector<UINT> ids = vexa::app::StringTableIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_GE(ids.size(), 8u);
}

}  // namespace
