#include "platform/ui/program_lifetime.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/wnd.h"

namespace vexa::ui {

namespace {

// Messages that Qt gives while it opens the window system; shown only if it succeeds.
std::vector<std::string>* g_heldMessages = nullptr;
const char* g_programName = "program";

void HoldStartMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string text = message.toStdString();
    if (type != QtFatalMsg) {
        g_heldMessages->push_back(text);
        return;
    }
    // The first warning names the cause ("could not connect to display :9"); the fatal
    // message after it explains Qt's plugins at length.
    const std::string& why = g_heldMessages->empty() ? text : g_heldMessages->front();
    std::fprintf(stderr, "%s: no window can be opened: %s\n", g_programName,
                 why.substr(0, why.find('\n')).c_str());
    std::fflush(stderr);
    _exit(1);
}

bool NoDisplayNamed() {
    const auto empty = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    return empty("QT_QPA_PLATFORM") && empty("DISPLAY") && empty("WAYLAND_DISPLAY");
}

QtMessageHandler g_messageHandlerBefore = nullptr;

// Qt says that the connection to the display broke and then calls exit() from inside the
// message loop. exit() would destroy the program's objects under its running threads (an
// abort on a running thread, or a wait on a lock that is already gone); the program ends at
// once instead, with Qt's exit code 1.
void EndAtOnceWhenTheDisplayGoes(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message) {
    if (g_messageHandlerBefore) {
        g_messageHandlerBefore(type, context, message);
    }
    if (type == QtWarningMsg && message.contains(QLatin1String("connection broke"))) {
        std::fprintf(stderr, "%s: the display went away; the program ends.\n", g_programName);
        std::fflush(nullptr);
        _exit(1);
    }
}

int g_signalPipe[2] = {-1, -1};

void NoteStopSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

void CloseMainWindow() {
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        main->PostMessage(WM_CLOSE, 0, 0);
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace

std::unique_ptr<Application> OpenApplicationOrExplain(int& argc, char** argv) {
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        g_programName = slash ? slash + 1 : argv[0];
    }
    if (NoDisplayNamed()) {
        std::fprintf(stderr,
                     "%s: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "not set)\n",
                     g_programName);
        std::exit(1);
    }
    std::vector<std::string> held;
    g_heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessages);
    auto application = std::make_unique<Application>(argc, argv);
    g_messageHandlerBefore = previous;
    qInstallMessageHandler(EndAtOnceWhenTheDisplayGoes);
    g_heldMessages = nullptr;
    for (const std::string& message : held) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    return application;
}

void EndOnStopSignals(std::function<void()> end) {
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, end = std::move(end)] {
                         char drained[16];
                         while (read(g_signalPipe[0], drained, sizeof(drained)) > 0) {
                         }
                         notifier->setEnabled(false);  // one orderly end is enough
                         if (end) {
                             end();
                         } else {
                             CloseMainWindow();
                         }
                     });
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal ends the process at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace vexa::ui
