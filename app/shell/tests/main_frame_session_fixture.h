// The main window's phone session for a test: Debian's adb server (the bridge test's), the
// companion packages in the program folder, the product skin and the main window class; the
// main window opened on the offscreen screen and a whole simulated phone attached over USB.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/main_frame.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/tests/test_skins.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/device/simulated_device.h"
#include "platform/ui/tests/recording_window.h"
#include "platform/ui/window_class.h"

namespace vexa::shell {

class MainFrameSessionTest : public korlib_test::BridgeTest {
  protected:
    // Each test program gives its phone's companion an address of its own.
    explicit MainFrameSessionTest(const char* companionAddress)
        : companionAddress_(companionAddress) {}

    // The link ports, the companion packages, the skin and the window class; call from SetUp
    // once the program settings are written.
    void PrepareMainFrame() {
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        WNDCLASS windowClass;
        windowClass.className = kMainWindowClass;
        AfxRegisterClass(windowClass);
    }

    void TearDown() override {
        AfxSetMainWnd(nullptr);
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        ui::test::FlushDeletes();
        korCleanup();
        device_.reset();
        theApp.SetDeviceList(nullptr, 0);
    }

    // The device library first: it starts the bridge server afresh, and phones attach to it.
    void OpenFrame() {
        ASSERT_NE(korInitialize(), nullptr);
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
    }

    // The sample phone, made on first use and not yet attached.
    phonesim::SimulatedDevice& Phone() {
        if (!device_) {
            phonesim::SimulatedDeviceOptions options;
            options.fileRoot = folders_.root() + "/phone";
            std::filesystem::create_directories(options.fileRoot);
            options.companionAddress = companionAddress_;
            device_ = std::make_unique<phonesim::SimulatedDevice>(options);
            device_->Companion().Store().UseSamplePhone(5);
        }
        return *device_;
    }

    phonesim::SimulatedDevice& AttachPhone() {
        EXPECT_TRUE(Phone().AttachTo(server_.Endpoint()));
        return *device_;
    }

    std::unique_ptr<phonesim::SimulatedDevice> device_;
    std::unique_ptr<CMainFrame> frame_;

  private:
    const char* companionAddress_;
};

}  // namespace vexa::shell
