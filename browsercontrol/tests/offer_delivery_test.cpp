// The delivery of an offer to a stand-in main window: the window endpoint of the main
// program's class in this process, receiving the copy data and reading the offer file as
// the main program does; its start-up and connection marks held by the test.
#include "browsercontrol/core/offer_delivery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apktool/core/main_program.h"
#include "browsercontrol/core/offer_file.h"
#include "platform/base/named_object.h"
#include "platform/base/window_endpoint.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace std::chrono_literals;
using vexa::platform::NamedObject;
namespace names = vexa::platform::object_names;

constexpr const wchar_t* kSites = L"http://127.0.0.1:8080";

FirmwareOffer Offer() {
    FirmwareOffer offer;
    offer.phoneName = L"VX-M200";
    offer.firmware = L"V2.1.0";
    offer.downloadUrl = L"http://127.0.0.1:8080/fw/vx.bkg";
    return offer;
}

DeliveryTimings Quick() {
    DeliveryTimings timings;
    timings.windowPollMs = 20;
    timings.windowLimitMs = 500;
    timings.startUpLimitMs = 1000;
    timings.connectingLooks = 5;
    timings.connectingLookMs = 20;
    timings.connectingLimitMs = 2000;
    timings.answerLimitMs = 3000;
    return timings;
}

class OfferDeliveryTest : public vexa::test::TempFoldersTest {
  protected:
    // Opens the stand-in main window: it keeps what each request's file held and deletes
    // the file, as the main program does.
    void OpenMainWindow() {
        ASSERT_TRUE(window_.Open(kMainWindowClass, [this](const vexa::platform::WindowRequest& r) {
            std::lock_guard lock(mutex_);
            kinds_.push_back(r.data);
            const std::string path = r.payload.substr(0, r.payload.find('\0'));
            paths_.push_back(path);
            files_.push_back(vexa::test::TempFolders::ReadFile(path));
            std::filesystem::remove(path);
            return 1;
        }));
    }

    std::vector<std::string> Files() {
        std::lock_guard lock(mutex_);
        return files_;
    }

    vexa::platform::WindowEndpoint window_;
    std::mutex mutex_;
    std::vector<std::uint64_t> kinds_;
    std::vector<std::string> paths_;
    std::vector<std::string> files_;
};

TEST_F(OfferDeliveryTest, TheRunningMainProgramGetsTheOfferFile) {
    OpenMainWindow();
    EXPECT_EQ(DeliverOffer(Offer(), kSites, Quick()), DeliveryOutcome::kSent);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(kinds_[0], kWebFirmwareRequest);
    EXPECT_EQ(Files()[0], OfferXml(Offer()));
    EXPECT_EQ(std::filesystem::path(paths_[0]).parent_path(),
              folders_.runtimeFolder() + "/VexaPhoneZunari");
}

TEST_F(OfferDeliveryTest, NoRequestWithoutModelFirmwareOrAnAllowedSite) {
    OpenMainWindow();
    FirmwareOffer noModel = Offer();
    noModel.phoneName.clear();
    FirmwareOffer elsewhere = Offer();
    elsewhere.downloadUrl = L"http://evil.example/fw.bkg";
    EXPECT_EQ(DeliverOffer(noModel, kSites, Quick()), DeliveryOutcome::kNoRequest);
    EXPECT_EQ(DeliverOffer(elsewhere, kSites, Quick()), DeliveryOutcome::kNoRequest);
    FirmwareOffer noMd5 = Offer();  // size and MD5 may be empty
    EXPECT_EQ(DeliverOffer(noMd5, kSites, Quick()), DeliveryOutcome::kSent);
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(OfferDeliveryTest, WaitsForTheStartUpAndForAConnection) {
    OpenMainWindow();
    NamedObject initOver;
    ASSERT_EQ(initOver.Create(names::kInitOver), NamedObject::CreateResult::Created);
    NamedObject connecting;
    ASSERT_EQ(connecting.Create(names::kConnecting), NamedObject::CreateResult::Created);
    std::thread releaser([&] {
        std::this_thread::sleep_for(300ms);
        initOver.Release();
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(Files().empty());  // still waiting for the connection
        connecting.Release();
    });
    EXPECT_EQ(DeliverOffer(Offer(), kSites, Quick()), DeliveryOutcome::kSent);
    releaser.join();
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(OfferDeliveryTest, AStartUpThatDoesNotEndTimesOut) {
    OpenMainWindow();
    NamedObject initOver;
    ASSERT_EQ(initOver.Create(names::kInitOver), NamedObject::CreateResult::Created);
    const DeliveryOutcome outcome = DeliverOffer(Offer(), kSites, Quick());
    EXPECT_EQ(outcome, DeliveryOutcome::kStartUpTimedOut);
    EXPECT_EQ(DeliveryMessage(outcome), L"操作超时！");
    EXPECT_TRUE(Files().empty());
}

TEST_F(OfferDeliveryTest, StartsTheMainProgramOrSaysItCannot) {
    // No program in the program folder.
    DeliveryOutcome outcome = DeliverOffer(Offer(), kSites, Quick());
    EXPECT_EQ(outcome, DeliveryOutcome::kStartFailed);
    EXPECT_EQ(DeliveryMessage(outcome), L"手机祖纳启动失败，请尝试手动启动后再使用此功能！");

    // A program that opens no window in time.
    folders_.WriteFile("program/VexaPhoneZunari", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folders_.programFolder() + "/VexaPhoneZunari",
                                 std::filesystem::perms::owner_all);
    EXPECT_EQ(DeliverOffer(Offer(), kSites, Quick()), DeliveryOutcome::kStartFailed);

    // A program whose window appears a moment after its start.
    std::thread opener([this] {
        std::this_thread::sleep_for(200ms);
        OpenMainWindow();
    });
    EXPECT_EQ(DeliverOffer(Offer(), kSites, Quick()), DeliveryOutcome::kSent);
    opener.join();
    EXPECT_EQ(Files().size(), 1u);
}

}  // namespace
