// The message cache finds and erases messages through its indexes: the answers must be the
// ones a walk over the cache in arrival order gives, also with ids held twice, after
// write-backs that change an id and after erasures between reads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/short_msg.h"
#include "korlib/data/message_cache.h"
#include "korlib/data/short_msg_system.h"

namespace {

using vexa::ShortMsg;

std::unique_ptr<ShortMsg> NewMessage(std::uint64_t id, const wchar_t* text) {
    auto message = std::make_unique<ShortMsg>();
    message->SetId(id);
    message->SetStatus(ShortMsg::kInbox);
    message->SetNumber(L"10086");
    message->SetMessage(text);
    return message;
}

std::vector<const ShortMsg*> InOrder(MessageCache<ShortMsg>& cache) {
    std::vector<const ShortMsg*> messages;
    for (int i = 0; i < cache.Count(); ++i) {
        messages.push_back(cache.At(i));
    }
    return messages;
}

TEST(MessageCache, FindsAndErasesTheFirstOfEachIdInArrivalOrder) {
    MessageCache<ShortMsg> cache(0);
    ShortMsg* a = cache.Add(NewMessage(1, L"a"));
    ShortMsg* twin1 = cache.Add(NewMessage(2, L"first with 2"));
    ShortMsg* b = cache.Add(NewMessage(3, L"b"));
    ShortMsg* twin2 = cache.Add(NewMessage(2, L"second with 2"));
    ShortMsg* c = cache.Add(NewMessage(4, L"c"));

    EXPECT_EQ(cache.FindByIds({2, 9, 1}), (std::vector<ShortMsg*>{twin1, nullptr, a}));
    cache.EraseByIds({2});
    EXPECT_EQ(cache.FindById(2), twin2);  // the next with the id comes first now
    EXPECT_EQ(InOrder(cache), (std::vector<const ShortMsg*>{a, b, twin2, c}));

    // Erasing between reads by position keeps the order of the rest.
    cache.EraseByIds({2, 9, 3});
    EXPECT_EQ(cache.FindById(2), nullptr);
    EXPECT_EQ(InOrder(cache), (std::vector<const ShortMsg*>{a, c}));
    EXPECT_FALSE(cache.Contains(b));
    EXPECT_TRUE(cache.ContainsAll({a, c}));
    EXPECT_FALSE(cache.Erase(b));
    EXPECT_TRUE(cache.Erase(a));
    EXPECT_EQ(InOrder(cache), (std::vector<const ShortMsg*>{c}));
    MsgInfoList conversations;
    cache.CopyConversations(conversations);
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations.front().text, L"c");
}

TEST(MessageCache, AWriteBackThatChangesTheIdMovesTheMessageToItsNewId) {
    MessageCache<ShortMsg> cache(0);
    ShortMsg* message = cache.Add(NewMessage(5, L"draft"));
    message->SetId(50);
    cache.Refresh(*message, 5);
    EXPECT_EQ(cache.FindById(5), nullptr);
    EXPECT_EQ(cache.FindById(50), message);
    cache.EraseByIds({50});
    EXPECT_EQ(cache.Count(), 0);
}

TEST(MessageCache, AReplaceKeepsMessagesThatJoinedAfterTheMarkUnlessReloaded) {
    MessageCache<ShortMsg> cache(0);
    cache.Add(NewMessage(1, L"old"));
    const std::uint64_t mark = cache.Mark();
    cache.EraseByIds({1});  // erased while the reload waited
    ShortMsg* pushed = cache.Add(NewMessage(7, L"pushed"));
    cache.Add(NewMessage(8, L"pushed and reloaded"));

    MessageCache<ShortMsg>::Messages loaded;
    loaded.push_back(NewMessage(8, L"reloaded"));
    loaded.push_back(NewMessage(9, L"reloaded"));
    ShortMsg* reloaded8 = loaded.front().get();
    cache.Replace(std::move(loaded), mark);

    ASSERT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.At(0), reloaded8);
    EXPECT_EQ(cache.At(2), pushed);
    EXPECT_EQ(cache.FindById(8), reloaded8);
    EXPECT_EQ(cache.FindById(1), nullptr);
    EXPECT_TRUE(cache.IsLoaded());
}

}  // namespace
