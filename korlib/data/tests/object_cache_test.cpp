// The cache of a data system: index access, ownership and the loaded flag.
#include "korlib/data/object_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the live objects, so that the test sees what the cache frees.
struct Tracked {
    explicit Tracked(int& live) : live(live) { ++live; }
    ~Tracked() { --live; }
    int& live;
};

TEST(ObjectCacheTest, HoldsItsObjectsInOrderAndFreesThem) {
    int live = 0;
    ObjectCache<Tracked> cache;
    Tracked* first = cache.Add(std::make_unique<Tracked>(live));
    Tracked* second = cache.Add(std::make_unique<Tracked>(live));
    cache.SetLoaded(true);
    ASSERT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.At(0), first);
    EXPECT_EQ(cache.At(1), second);
    EXPECT_EQ(cache.At(2), nullptr);
    EXPECT_EQ(cache.At(-1), nullptr);

    Tracked outsider(live);
    EXPECT_FALSE(cache.Contains(&outsider));
    EXPECT_FALSE(cache.Erase(&outsider));
    EXPECT_TRUE(cache.Erase(first));
    EXPECT_EQ(live, 2);  // the outsider and the second
    EXPECT_EQ(cache.At(0), second);
    EXPECT_TRUE(cache.IsLoaded());

    cache.Clear();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(cache.IsLoaded());
}

}  // namespace
