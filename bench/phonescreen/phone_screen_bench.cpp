// The phone screen's live picture from the simulated phone over a Wi-Fi session, on the
// offscreen screen: frames per second and the user-interface thread's time per frame for the
// whole road (capture, decode, cap, a quarter turn, paint), beside the capture alone (frames
// handed on and dropped at once: the pace the capture system and the phone allow) in the
// same run. A second pair sets the UI work on one large 1080 x 1920 screen (capped to
// 576 x 1024) beside decoding those bytes alone; there the time column is the UI thread's
// time per frame. Columns of the live pair: "fps" and "ui_ms_per_frame".
// Run: build/bench/phone_screen_bench
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/shell/image_player_for_screenshot.h"
#include "app/shell/screenshot_provider.h"
#include "app/ui/device_operation_guard.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "phonesim/simulator.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPhoneAddress = "127.0.0.235";
constexpr int kLiveSeconds = 3;
constexpr UINT kFrameMessage = WM_USER + 1;
constexpr UINT kFailureMessage = WM_USER + 2;

// The simulated phone and a Wi-Fi session with it, for the whole run.
class Phone {
  public:
    static Phone& Get() {
        static Phone phone;
        return phone;
    }
    bool Ready() const { return ready_; }

  private:
    Phone() : simulator_(vexa::phonesim::SimulatorOptions{kPhoneAddress, 0}) {
        std::string pattern = "/tmp/vexa-phone-screen-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return;
        }
        folder_ = pattern;
        setenv("VEXA_PROGRAM_DIR", folder_.c_str(), 1);
        simulator_.Store().UseSamplePhone(3);
        if (!simulator_.Start() || !simulator_.Discovery().Start(kPhoneAddress, 0)) {
            std::fprintf(stderr, "the simulated phone does not start\n");
            return;
        }
        std::ofstream(folder_ + "/Korlib.ini")
            << "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort="
            << simulator_.ProtocolPort() << "\n[discovery]\nAddress=" << kPhoneAddress
            << "\nPort=" << simulator_.Discovery().Port() << "\n";
        vexa::IConnectionManager* bridge = korInitialize();
        int error = 0;
        ready_ = bridge && bridge->OpenWifiSession(L"1234", &error) != nullptr;
        if (!ready_) {
            std::fprintf(stderr, "no session with the simulated phone (error %d)\n", error);
        }
    }
    ~Phone() {
        korCleanup();
        simulator_.Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    vexa::phonesim::PhoneSimulator simulator_;
    std::string folder_;
    bool ready_ = false;
};

// The window that takes the frames: the image window's whole work per frame, timed, or
// nothing at all (the capture's own pace).
class FrameSink : public CWnd {
  public:
    CImagePlayerForScreenshot player;
    ScreenshotProvider provider;
    bool draw = true;
    int frames = 0;
    qint64 uiNanoseconds = 0;

  protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CWnd::GetMessageMap(),
                                    {OnMessage(kFrameMessage, &FrameSink::OnFrame)}};
        return &map;
    }

  private:
    LRESULT OnFrame(WPARAM wParam, LPARAM lParam) {
        QElapsedTimer timer;
        timer.start();
        if (draw) {
            player.LoadFromStream(reinterpret_cast<const ScreenFrame*>(wParam), lParam == 0, false);
            player.GetWidget()->repaint();
        }
        uiNanoseconds += timer.nsecsElapsed();
        ++frames;
        provider.SignalReady();
        return 1;
    }
};

void RunLive(benchmark::State& state, bool draw) {
    if (!Phone::Get().Ready()) {
        state.SkipWithError("no phone");
        return;
    }
    DeviceGuardState guard;
    FrameSink sink;
    sink.draw = draw;
    sink.CreateEx(0, L"sink", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 420, 760}, nullptr, 0);
    sink.player.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 410, 750}, &sink, 1);
    sink.player.SetRotation(1);
    sink.provider.SetTarget(sink.GetSafeHwnd(), kFrameMessage, kFailureMessage);
    for (auto _ : state) {
        sink.frames = 0;
        sink.uiNanoseconds = 0;
        if (!sink.provider.StartCapture()) {
            state.SkipWithError("the capture does not start");
            break;
        }
        sink.provider.SignalReady();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(kLiveSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        sink.provider.StopCapture();
        const double seconds = clock.elapsed() / 1000.0;
        state.counters["fps"] = sink.frames / seconds;
        state.counters["ui_ms_per_frame"] =
            sink.frames ? sink.uiNanoseconds / 1e6 / sink.frames : 0.0;
    }
    sink.player.DestroyWindow();
    sink.DestroyWindow();
}

void BM_LiveToWindow(benchmark::State& state) {
    RunLive(state, true);
}
BENCHMARK(BM_LiveToWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveCaptureAlone(benchmark::State& state) {
    RunLive(state, false);
}
BENCHMARK(BM_LiveCaptureAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A large phone screen as PNG bytes: a gradient with some detail, so that it does not
// compress to nothing.
const ScreenFrame& LargeFrame() {
    static const ScreenFrame frame = [] {
        QImage screen(1080, 1920, QImage::Format_RGB32);
        QPainter painter(&screen);
        QLinearGradient gradient(0, 0, 0, 1920);
        gradient.setColorAt(0, QColor(30, 40, 100));
        gradient.setColorAt(1, QColor(60, 120, 180));
        painter.fillRect(screen.rect(), gradient);
        painter.setPen(Qt::white);
        for (int y = 0; y < 1920; y += 48) {
            painter.drawText(20, y + 30, QStringLiteral("12:34:56 VEXA %1").arg(y));
        }
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        screen.save(&buffer, "PNG");
        return ScreenFrame(bytes.begin(), bytes.end());
    }();
    return frame;
}

void BM_LargeFrameLoadTurnPaint(benchmark::State& state) {
    CImagePlayerForScreenshot player;
    player.CreateEx(0, L"player", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 1000}, nullptr, 0);
    player.SetRotation(1);
    const ScreenFrame& frame = LargeFrame();
    for (auto _ : state) {
        player.LoadFromStream(&frame, false, false);
        player.GetWidget()->repaint();
    }
    player.DestroyWindow();
}
BENCHMARK(BM_LargeFrameLoadTurnPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargeFrameDecodeAlone(benchmark::State& state) {
    const ScreenFrame& frame = LargeFrame();
    for (auto _ : state) {
        QImage picture;
        picture.loadFromData(frame.data(), static_cast<int>(frame.size()));
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_LargeFrameDecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
