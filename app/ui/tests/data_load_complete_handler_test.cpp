/*
 * Checks that the result of a finished load reaches only the listener registered for its page
 * number, turned into a bool, and that a page without a listener and null parameters are passed
 * over quietly.
 */
#include "app/ui/data_load_complete_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/ui/action_params.h"

namespace {

TEST(DataLoadCompleteHandler, TellsTheListenerOfThePageTypeOnly) {
    std::vector<bool> pictures;
    SetPageDataListener(4, [&pictures](bool loaded) { pictures.push_back(loaded); });
    DataLoadCompleteHandler handler;
    const auto post = [&handler](int page, int result) {
        ActionParams params;
        params.SetInt("page_model", page);
        params.SetInt("data_load_result", result);
        handler.Execute(&params);
    };
    post(4, 1);
    post(4, 0);
    post(5, 1);  // no themes listener: nothing happens
    handler.Execute(nullptr);
    EXPECT_EQ(pictures, (std::vector<bool>{true, false}));

    // An empty function takes the listener away. The old one held a reference to the local vector,
    // so it must not outlive this test.
    SetPageDataListener(4, {});
    post(4, 1);
    EXPECT_EQ(pictures.size(), 2u);
}

}  // namespace
