// The browser's start-up against threads that start children: it must not change the set of
// environment variables once the program runs.
#include "platform/web/web_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

extern char** environ;

namespace vexa::web {
namespace {

std::set<std::string> VariableNames() {
    std::set<std::string> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        names.insert(text.substr(0, text.find('=')));
    }
    return names;
}

// Run in a fresh copy of this test program, where no profile has been made yet.
void MakeTheFirstProfileAndExitWithTheAddedCount() {
    const std::set<std::string> before = VariableNames();
    LocalProfile();
    RemoteProfile();
    int added = 0;
    for (const std::string& name : VariableNames()) {
        added += before.count(name) == 0 ? 1 : 0;
    }
    std::_Exit(added);
}

TEST(WebEnvironmentTest, TheFirstProfileAddsNoEnvironmentVariable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeTheFirstProfileAndExitWithTheAddedCount(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vexa::web
