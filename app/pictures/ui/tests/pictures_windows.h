// The pictures windows over the sample phone: the product skin, the guard state as the main
// frame keeps it, and an action bus that records every post (name and parameters) and hands
// it on to the real bus of the program's "ActionMap.xml" with the picture handlers, so that
// the model acts on the simulated phone and reports back to the windows.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/pictures/picture_actions.h"
#include "app/pictures/tests/pictures_phone.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/test_skins.h"
#include "app/ui/text_fitting.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/window_bridge.h"

namespace vexa::pictures::test {

struct PostedAction {
    std::string name;
    ActionParams params;
};

class RecordingBus : public ActionManager {
  public:
    explicit RecordingBus(std::unique_ptr<ActionManagerImpl> real) : real_(std::move(real)) {}
    void Post(std::string_view action, const ActionParams* params) override {
        {
            std::lock_guard guard(mutex_);
            posted_.push_back({std::string(action), params ? *params : ActionParams()});
        }
        if (real_ && forward) {
            real_->Post(action, params);
        }
    }
    std::vector<PostedAction> Posted() {
        std::lock_guard guard(mutex_);
        return posted_;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const PostedAction& a : Posted()) {
            names.push_back(a.name);
        }
        return names;
    }
    int Count(std::string_view name) {
        int n = 0;
        for (const PostedAction& a : Posted()) {
            n += a.name == name ? 1 : 0;
        }
        return n;
    }
    void Clear() {
        std::lock_guard guard(mutex_);
        posted_.clear();
    }
    bool forward = true;

  private:
    std::unique_ptr<ActionManagerImpl> real_;
    std::mutex mutex_;
    std::vector<PostedAction> posted_;
};

// Answers every message box with OK (or the queued answers) and keeps its text.
class BoxResponder {
  public:
    BoxResponder() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }
    void Answer() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            auto* box = dynamic_cast<CVexaMessageBoxImpl*>(
                CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)));
            if (box && !box->HasEnded()) {
                texts.push_back(box->m_strText);
                int answer = IDOK;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                box->EndDialog(answer);
            }
        }
    }
    std::vector<std::wstring> texts;
    std::deque<int> answers;

  private:
    QTimer timer_;
};

class PicturesWindowTest : public PicturesPhoneTest {
  protected:
    explicit PicturesWindowTest(const char* address) : PicturesPhoneTest(address) {}

    void SetUp() override {
        PicturesPhoneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
        RegisterPictureActionHandlers(registry_);
        auto real = std::make_unique<ActionManagerImpl>(registry_);
        const char* bin = std::getenv("VEXA_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        ASSERT_TRUE(real->Load(vexa::text::Utf8ToWide(std::string(bin) + "/ActionMap.xml")));
        auto bus = std::make_unique<RecordingBus>(std::move(real));
        bus_ = bus.get();
        g_pActionManager.Reset(std::move(bus));
        // Texts are fitted with the main window's measuring node.
        ASSERT_TRUE(
            measureHost_.CreateEx(0, L"main", L"", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
        ASSERT_TRUE(
            vexa::app::AppStyle()->AttachLayout(measureHost_.GetSafeHwnd(), kMainFrameLayout));
        SetTextMeasuringNode(GetPluginByName(measureHost_.GetSafeHwnd(), kMeasuringNodeName));
    }
    void TearDown() override {
        SetTextMeasuringNode(nullptr);
        measureHost_.DestroyWindow();
        g_pActionManager.Reset();
        bus_ = nullptr;
        PicturesPhoneTest::TearDown();
    }

    // Waits, serving events, until the condition holds.
    static bool Until(const std::function<bool()>& condition, int ms = 60000) {
        return QTest::qWaitFor(condition, ms);
    }
    // Takes the phone away as the main window's disconnect does: the session is released only
    // once the phone operations under way (the thumbnail loader's, say) have ended.
    void DisconnectPhone() {
        DeviceDisconnectSteps steps;
        steps.postDisconnectedNotice = [] {};
        steps.closeSession = [this] { session_->Close(); };
        steps.releaseSession = [this] { bridge_->CloseSession(); };
        steps.clearSerialNumber = [] {};
        steps.postReleasedNotice = [] {};
        auto released = std::async(std::launch::async,
                                   [&] { return RunDeviceDisconnect(deviceGuard_, steps); });
        ASSERT_TRUE(Until(
            [&] { return released.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        ASSERT_TRUE(released.get());
        session_ = nullptr;
        deviceGuard_.AllowOperations();
    }
    static std::wstring Text(UINT id) { return LoadResString(id); }
    static void Save(CWnd& window, const char* name) {
        QApplication::processEvents();
        vexa::ui::test::SaveArtifact(window.GetWidget()->grab().toImage(),
                                     QString::fromLatin1(name));
    }

    ActionHandlerRegistry registry_;
    RecordingBus* bus_ = nullptr;
    CWnd measureHost_;
};

}  // namespace vexa::pictures::test
