// The real program, started as a user would start it, each test with a program folder of its
// own: single instance, the quiet end without a skin and where the main window opens.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/process.h"
#include "platform/base/window_endpoint.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace {

using vexa::platform::Process;
using vexa::platform::ProcessOptions;
using vexa::platform::RemoteWindow;

// Each test runs the built program as a child process on files in a temporary folder and judges it
// from outside, by exit code, error output, log and a window looked up by class. A test that needs
// the main window calls ProvideSkin before Start, then polls MainWindowAnswers before it sends a
// signal or starts another copy. Only one copy may own the window at a time, so a copy has to be
// fully ended before the next one can count as the first.
constexpr char kWindowClass[] = "VexaMobileZunariaWnd";

std::string BinFolder() {
    // Without the variable the path is relative, so the tests then depend on the folder they are
    // run from.
    const char* bin = std::getenv("VEXA_BIN_DIR");
    return bin ? bin : "bin";
}

using vexa::test::WaitUntil;

// How long a started program may take to end: the sanitizers and a loaded machine slow its
// start-up and shut-down many times over.
constexpr std::uint32_t kEndWaitMs = 60000;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Never the user's phone bridge: a program that cannot start, on a port no one serves.
        folders_.WriteFile("program/Korlib.ini", "[bridge]\nProgram=no-such-folder/adb\nPort=" +
                                                     std::to_string(vexa::test::FreeTcpPort()) +
                                                     "\n");
        const std::string actionMap = BinFolder() + "/ActionMap.xml";
        // The skin is not provided here: one test needs it missing, and the others call
        // ProvideSkin.
        folders_.WriteFile("program/ActionMap.xml", vexa::test::TempFolders::ReadFile(actionMap));
    }
    // Reached after a failed assertion too, when a copy may still be running or hang, hence a kill
    // instead of a polite signal. A Process that was never started has no positive Pid and is
    // skipped.
    void TearDown() override {
        for (Process* process : {&first_, &second_}) {
            if (process->Pid() > 0 && !process->HasEnded()) {
                process->Kill();
                process->Wait(5000);
            }
        }
    }

    // At most once for each test, as symlink fails when the name already exists.
    void ProvideSkin() {
        ASSERT_EQ(::symlink((BinFolder() + "/skin").c_str(),
                            (folders_.programFolder() + "/skin").c_str()),
                  0);
    }

    // The arguments are taken by value so that the program's path can be put in front. True means
    // only that the process was started; whether its window is up has to be polled.
    static bool Start(Process& process, std::vector<std::string> arguments,
                      const std::string& platform = "offscreen",
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
        arguments.insert(arguments.begin(), BinFolder() + "/VexaPhoneZunari");
        ProcessOptions options;
        options.environment = std::move(environment);
        options.environment.emplace_back("QT_QPA_PLATFORM", platform);
        // The home page holds a browser; as root, Chromium starts only without its sandbox
        // (as with the run command).
        if (::geteuid() == 0) {
            options.environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        // Captured so that ErrorOutput can explain a failed wait and be checked for messages.
        options.output = ProcessOptions::Output::Capture;
        return process.Start(arguments, options);
    }

    // The main window answers other programs once it is up.
    static bool MainWindowAnswers() {
        const auto window = RemoteWindow::FindByClass(kWindowClass);
        // Finding the class is not enough, the property must hold its number as well. The lookup
        // does not tell which process owns the window, so tests with two copies also check
        // HasEnded.
        return window && window->GetProperty("VexaPhoneZunaria") == 0x9D4E;
    }

    // Reads the file anew at each call, which lets WaitUntil poll it while the program is still
    // writing.
    std::string Log() const {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() +
                                                 "/log/VexaPhoneZunari.log");
    }

    // Ends the program the way the desktop would at logout.
    static void Stop(Process& process) {
        process.Signal(SIGTERM);
        ASSERT_TRUE(process.Wait(kEndWaitMs));
    }

    // Declared before the processes and so destroyed after them.
    vexa::test::TempFolders folders_;
    Process first_;
    Process second_;
};

TEST_F(ProgramTest, WithoutItsSkinTheProgramEndsQuietlyWithoutAWindow) {
    ASSERT_TRUE(Start(first_, {}));
    ASSERT_TRUE(first_.Wait(kEndWaitMs)) << "a message box would keep it running";
    EXPECT_EQ(first_.ExitCode(), 1);
    EXPECT_FALSE(RemoteWindow::FindByClass(kWindowClass).has_value());
    // The placement test below waits for this same text, which is logged when a main window is
    // placed.
    EXPECT_EQ(Log().find("Placed at"), std::string::npos) << "no main window was made";
}

TEST_F(ProgramTest, ASecondStartRaisesTheFirstAndEnds) {
    ProvideSkin();
    ASSERT_TRUE(Start(first_, {"HideWindow"}));
    // The second start must find a first copy that already answers, or it could become the first
    // itself.
    ASSERT_TRUE(WaitUntil(MainWindowAnswers)) << first_.ErrorOutput();

    ASSERT_TRUE(Start(second_, {"-type", "2"}));
    ASSERT_TRUE(second_.Wait(kEndWaitMs));
    EXPECT_EQ(second_.ExitCode(), 0);
    // Polled, because the line is written by the first process and may appear only after the
    // second has ended.
    EXPECT_TRUE(WaitUntil([this] {
        return Log().find("Restoring the window") != std::string::npos;
    })) << "the first copy was asked to come to the front";
    EXPECT_FALSE(first_.HasEnded());
    EXPECT_TRUE(MainWindowAnswers()) << "the first copy still runs its window";
    Stop(first_);
}

TEST_F(ProgramTest, StopSignalsEndItInOrderLikeTheCloseButton) {
    ProvideSkin();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Process program;
        ASSERT_TRUE(Start(program, {}));
        // A signal sent earlier would meet the program in its start-up instead of in normal
        // running.
        ASSERT_TRUE(WaitUntil(MainWindowAnswers)) << program.ErrorOutput();
        program.Signal(signal);
        ASSERT_TRUE(program.Wait(kEndWaitMs));
        // Zero means the program handled the signal and exited by itself; the default action would
        // have ended it with that signal's number here.
        EXPECT_EQ(program.TerminatingSignal(), 0);
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_FALSE(RemoteWindow::FindByClass(kWindowClass).has_value()) << "window closed";
    }
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLine) {
    ProvideSkin();
    ProcessOptions options;
    // xcb towards a display that no X server serves.
    options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":93"}};
    options.output = ProcessOptions::Output::Capture;
    Process program;
    ASSERT_TRUE(program.Start({BinFolder() + "/VexaPhoneZunari"}, options));
    ASSERT_TRUE(program.Wait(kEndWaitMs));
    // Qt aborts when it can load no platform plugin, which would show here as a terminating
    // signal.
    EXPECT_EQ(program.TerminatingSignal(), 0) << "no abort";
    EXPECT_EQ(program.ExitCode(), 1);
    const std::string said = program.ErrorOutput();
    // Exactly one line break: silence fails, and so does any further line from Qt or the program.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("VexaPhoneZunari: no window can be opened"), std::string::npos) << said;
}

// An Xvfb server of the test's own: it picks a display number that no other server holds,
// and only clients with the test's cookie may connect.
class PrivateXServer {
  public:
    explicit PrivateXServer(const std::string& folder)
        : serverAuth_(folder + "/server.auth"),
          clientAuth_(folder + "/client.auth"),
          displayFile_(folder + "/display") {}
    ~PrivateXServer() { Stop(); }

    // The order matters. The server needs its cookie file before it starts, but the display number
    // is known only once it runs, so the clients' file is filled last with the same cookie. False
    // at any step leaves the server, if started, to the destructor.
    bool Start() {
        const std::string cookie = Cookie();
        std::ofstream(serverAuth_).close();
        std::ofstream(clientAuth_).close();
        // The server reads its cookie whatever display number the record names.
        if (!Xauth(serverAuth_, ":0", cookie)) {
            return false;
        }
        ProcessOptions options;
        options.output = ProcessOptions::Output::Discard;
        // The shell is there to open descriptor 3 on the display file. With exec, Xvfb takes over
        // the shell's process, so the signal in Stop reaches the server itself. The paths go in as
        // $1 and $2, with "sh" as $0, so the shell does not split or interpret them.
        if (!server_.Start({"/bin/sh", "-c",
                            "exec Xvfb -displayfd 3 -auth \"$1\" -nolisten tcp "
                            "-screen 0 1280x1024x24 3>\"$2\"",
                            "sh", serverAuth_, displayFile_},
                           options)) {
            return false;
        }
        std::string number;
        // Xvfb ends the number with a line break. Waiting for it keeps a half-written "1" from
        // being taken for the display of "12".
        const bool numbered = WaitUntil([&] {
            number = vexa::test::TempFolders::ReadFile(displayFile_);
            return !number.empty() && number.back() == '\n';
        });
        if (!numbered) {
            return false;
        }
        // Drops the line break: "12\n" becomes ":12".
        display_ = ":" + number.substr(0, number.size() - 1);
        // Clients look their cookie up by display, so this record needs the real number, unlike
        // the server's.
        return Xauth(clientAuth_, display_, cookie);
    }
    // May be called again, as the test does before the destructor: a server that never started or
    // has already ended is left alone.
    void Stop() {
        if (server_.Pid() > 0 && !server_.HasEnded()) {
            server_.Signal(SIGTERM);
            server_.Wait(kEndWaitMs);
        }
    }
    // Usable only after Start has succeeded, since display_ is empty until then.
    std::vector<std::pair<std::string, std::string>> ClientEnvironment() const {
        return {{"DISPLAY", display_}, {"XAUTHORITY", clientAuth_}};
    }

  private:
    // Sixteen random bytes as 32 hexadecimal digits, the form xauth expects for a key.
    static std::string Cookie() {
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string hex;
        for (int i = 0; i < 16; ++i) {
            // Two digits and the terminating zero. The width in "%02x" keeps the leading zero, so
            // 10 gives "0a" and the length stays even.
            char digits[3];
            std::snprintf(digits, sizeof(digits), "%02x", random.get() & 0xff);
            hex += digits;
        }
        return hex;
    }
    static bool Xauth(const std::string& file, const std::string& display,
                      const std::string& cookie) {
        return vexa::platform::RunAndCapture(
                   {"xauth", "-q", "-f", file, "add", display, "MIT-MAGIC-COOKIE-1", cookie}, 60000)
            .Succeeded();
    }

    std::string serverAuth_;
    std::string clientAuth_;
    std::string displayFile_;
    std::string display_;
    Process server_;
};

TEST_F(ProgramTest, WhenItsXServerGoesItEndsAtOnceWithCodeOne) {
    ProvideSkin();
    PrivateXServer server(folders_.root());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(Start(first_, {}, "xcb", server.ClientEnvironment()));
    ASSERT_TRUE(WaitUntil(MainWindowAnswers)) << first_.ErrorOutput();
    // Returns after waiting for the server's end, so the program's connection is broken from here
    // on.
    server.Stop();
    ASSERT_TRUE(first_.Wait(kEndWaitMs)) << "it must not hang on its own shutdown";
    EXPECT_EQ(first_.TerminatingSignal(), 0) << "no abort";
    EXPECT_EQ(first_.ExitCode(), 1);
    EXPECT_NE(first_.ErrorOutput().find("VexaPhoneZunari: the display went away"),
              std::string::npos)
        << first_.ErrorOutput();
}

TEST_F(ProgramTest, ACopyKilledOutrightLeavesNothingThatStopsTheNextStart) {
    ProvideSkin();
    ASSERT_TRUE(Start(first_, {}));
    ASSERT_TRUE(WaitUntil(MainWindowAnswers)) << first_.ErrorOutput();
    // A kill cannot be caught, so the program has no chance to tidy up whatever marks it as the
    // running copy.
    first_.Kill();
    // With the first process gone, a window that answers below must belong to the second.
    ASSERT_TRUE(first_.Wait(kEndWaitMs));

    ASSERT_TRUE(Start(second_, {}));
    EXPECT_TRUE(WaitUntil(MainWindowAnswers)) << "the new start runs as the first copy";
    EXPECT_FALSE(second_.HasEnded());
    Stop(second_);
}

TEST_F(ProgramTest, TheWindowOpensCentredInTheWorkAreaAndNeverBeyondIt) {
    ProvideSkin();
    // The window wants 980 x 703, is cut to the work area and then centred, with halves rounded
    // down. For 1920 x 1080 that is (1920-980)/2 = 470 and (1080-703)/2 = 188. In the last case
    // the screen's own origin is added: 100 + 150 = 250 and 50 + 48 = 98.
    const struct {
        int x, y, width, height;
        const char* placed;
    } cases[] = {
        {0, 0, 1920, 1080, "470,188 size 980x703"},
        {0, 0, 800, 600, "0,0 size 800x600"},         // smaller than the window: the work area
        {0, 0, 1000, 700, "10,0 size 980x700"},       // 3 pixels too low: held at top and bottom
        {100, 50, 1280, 800, "250,98 size 980x703"},  // a screen away from the origin
    };
    for (const auto& c : cases) {
        const std::string config = folders_.WriteFile(
            "screen.json", "{\"screens\":[{\"name\":\"test\",\"x\":" + std::to_string(c.x) +
                               ",\"y\":" + std::to_string(c.y) +
                               ",\"width\":" + std::to_string(c.width) +
                               ",\"height\":" + std::to_string(c.height) + ",\"logicalDpi\":96}]}");
        // The log of the round before holds a "Placed at" line too, and the wait below would be
        // satisfied by it at once.
        std::remove((folders_.programFolder() + "/log/VexaPhoneZunari.log").c_str());
        Process program;
        ASSERT_TRUE(Start(program, {}, "offscreen:configfile=" + config));
        ASSERT_TRUE(WaitUntil([this] { return Log().find("Placed at") != std::string::npos; }))
            << program.ErrorOutput();
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("Placed at ") + c.placed), std::string::npos)
            << c.width << "x" << c.height << ":\n"
            << log.substr(log.find("Placed at"), 40);
        // Without this the next round would start as a second copy and end without placing a
        // window.
        Stop(program);
    }
}

}  // namespace
