// A window reached from another process through its endpoint: activation restores and raises
// it, copy data arrives as WM_COPYDATA on the window's thread and the answer goes back.
#include "platform/ui/window_endpoint_adapter.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/base/window_endpoint.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/temp_folders.h"

namespace vexa::ui::test {
namespace {

using platform::RemoteWindow;

// Pairs a visible window with an adapter opened under the class name AdapterTestWnd, by which the
// tests find it as another process would.
class WindowEndpointAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.CreateEx(0, L"adapter", L"", WS_POPUP | WS_VISIBLE,
                                     RECT{10, 10, 210, 110}, nullptr, 0));
        ASSERT_TRUE(adapter_.Open(window_.GetSafeHwnd(), "AdapterTestWnd"));
        adapter_.SetProperty("Mark", 0x9D4E);
    }
    void TearDown() override {
        // The adapter closes before its window is destroyed; AWindowThatIsGoneAnswersNothing is
        // the test that turns this order round.
        adapter_.Close();
        window_.DestroyWindow();
        FlushDeletes();
    }

    // Runs the request on another thread (as another process would) while this thread serves
    // the window's messages.
    template <class Request>
    auto FromElsewhere(Request request) {
        auto answer = std::async(std::launch::async, request);
        // Poll with a zero wait instead of blocking in get(): the request is answered by this
        // thread's event loop, so a blocked thread could never answer it.
        EXPECT_TRUE(WaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return answer.get();
    }

    vexa::test::TempFolders folders_;
    RecordingWindow window_;
    WindowEndpointAdapter adapter_;
};

TEST_F(WindowEndpointAdapterTest, CopyDataReachesTheWindowAndItsAnswerGoesBack) {
    std::string received;
    std::uint64_t kind = 0;
    // Runs on the test's own thread while FromElsewhere waits, so the captured variables need no
    // lock. Returning true ends processing with 42 as the answer; other messages go on to default
    // processing.
    window_.onMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_COPYDATA) {
            return false;
        }
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        kind = data->dwData;
        // Copy by length, since the bytes may contain a zero and the pointer is only good while
        // the message is handled.
        received.assign(static_cast<const char*>(data->lpData), data->cbData);
        result = 42;
        return true;
    };
    const auto answer = FromElsewhere([] {
        const auto window = RemoteWindow::FindByClass("AdapterTestWnd");
        // The 16 bytes are the 14 of the path, a zero and an x. A transfer that stopped at the
        // zero would lose the last two.
        return window ? window->SendCopyData(3, std::string("/tmp/offer.xml\0x", 16), 2000)
                      : std::nullopt;
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 42);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(received, std::string("/tmp/offer.xml\0x", 16)) << "the bytes as sent";
    EXPECT_EQ(FromElsewhere(
                  [] { return RemoteWindow::FindByClass("AdapterTestWnd")->GetProperty("Mark"); }),
              std::optional<std::uint64_t>(0x9D4E));
}

TEST_F(WindowEndpointAdapterTest, ActivationRestoresAHiddenOrMinimisedWindow) {
    for (int command : {SW_HIDE, SW_MINIMIZE}) {
        window_.ShowWindow(command);
        // Wait until the window has really left the screen, or the check after activation could
        // pass on the old state.
        ASSERT_TRUE(WaitFor([&] {
            return command == SW_HIDE ? !window_.IsWindowVisible()
                                      : window_.GetWidget()->isMinimized();
        }));
        EXPECT_TRUE(FromElsewhere(
            [] { return RemoteWindow::FindByClass("AdapterTestWnd")->Activate(2000); }));
        // Activate may return before the window's state has changed, so the result is awaited as
        // well.
        EXPECT_TRUE(WaitFor([&] {
            return window_.IsWindowVisible() && !window_.GetWidget()->isMinimized();
        })) << command;
    }
}

TEST_F(WindowEndpointAdapterTest, AWindowThatIsGoneAnswersNothing) {
    // Only the window goes; the adapter is not closed until TearDown.
    window_.DestroyWindow();
    const auto answer = FromElsewhere(
        [] { return RemoteWindow::FindByClass("AdapterTestWnd")->SendCopyData(1, "x", 2000); });
    // Both no answer and an answer of 0 pass; any other value would mean that something handled
    // the data.
    EXPECT_EQ(answer.value_or(0), 0);
}

}  // namespace
}  // namespace vexa::ui::test
