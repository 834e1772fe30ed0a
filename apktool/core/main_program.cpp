/*
 * Finds, starts and waits for the main program by its window class and program file.
 * StartMainProgram returns without waiting for a window, so a caller that needs one calls
 * WaitForMainWindow next.
 */
#include "apktool/core/main_program.h"

#include <chrono>
#include <thread>

#include "platform/base/process.h"
#include "platform/base/program_folder.h"
#include "platform/base/window_endpoint.h"

bool MainWindowExists() {
    return vexa::platform::RemoteWindow::FindByClass(kMainWindowClass).has_value();
}

bool StartMainProgram() {
    // The child goes on alone when this object ends.
    vexa::platform::Process program;
    return program.Start({vexa::platform::ProgramFile(kMainProgramName)});
}

bool WaitForMainWindow(std::uint32_t pollMs, std::uint32_t limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        if (MainWindowExists()) {
            return true;
        }
        // Tested after the look, so even a limit of 0 looks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}
