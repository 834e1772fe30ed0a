/*
 * Starts phonesim from the folder in VEXA_BIN_DIR with its output going to a file, then polls that
 * file for the line that names the serial. Pausing, resuming and killing act on the same process
 * afterwards.
 */
#include "testsupport/phone_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "testsupport/child_lifetime.h"
#include "testsupport/temp_folders.h"

namespace vexa::test {

bool PhoneProcess::Start(const platform::SocketEndpoint& server, const std::string& outputFile,
                         bool samplePhone, int timeoutMs) {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    if (!bin) {
        error_ = "VEXA_BIN_DIR is not set";
        return false;
    }
    // The shell only sends the output to the file; the program takes its place.
    std::vector<std::string> command = {"/bin/sh",
                                        "-c",
                                        "exec \"$0\" --adb-server \"$1\" $3 > \"$2\"",
                                        std::string(bin) + "/phonesim",
                                        server.Spec(),
                                        outputFile,
                                        samplePhone ? "--sample-phone" : ""};
    // In the script, $0 is the program, $1 the server, $2 the file and $3 the optional switch. $3
    // is unquoted so that an empty one vanishes instead of reaching phonesim as an empty argument.
    if (!process_.Start(EndingWithThisProgram(std::move(command)))) {
        error_ = process_.StartError();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        char serial[64] = {};
        const std::string said = TempFolders::ReadFile(outputFile);
        // The result is 1 only once a serial was read, as "%*s" is not counted. 63 characters
        // leave room for the closing null.
        if (std::sscanf(said.c_str(), "phonesim: attached to the adb server at %*s as %63s",
                        serial) == 1) {
            serial_ = serial;
            return true;
        }
        // An early end of phonesim is reported at once instead of at the deadline.
        if (process_.Wait(50)) {
            error_ = "phonesim ended with " + std::to_string(process_.ExitCode());
            return false;
        }
    }
    error_ = "phonesim did not attach: " + TempFolders::ReadFile(outputFile);
    return false;
}

bool PhoneProcess::Pause() {
    return process_.Signal(SIGSTOP);
}

bool PhoneProcess::Resume() {
    return process_.Signal(SIGCONT);
}

void PhoneProcess::Kill() {
    // Does nothing for a phone that was not started or has already ended.
    if (process_.Pid() > 0 && !process_.HasEnded()) {
        process_.Kill();
        process_.Wait();
    }
}

}  // namespace vexa::test
