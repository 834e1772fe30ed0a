// The phone simulator as a process of its own (the "phonesim" program of the build), attached
// to an adb server as a USB phone. A test can stop it as a phone that stops answering
// (SIGSTOP) and let it go on; it ends with the test program.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/base/process.h"
#include "platform/base/socket_endpoint.h"

namespace vexa::test {

class PhoneProcess {
  public:
    ~PhoneProcess() { Kill(); }

    // Starts "phonesim --adb-server SERVER [--sample-phone]" from $VEXA_BIN_DIR, with its
    // output in `outputFile`, and waits until it reports itself attached. False, with
    // Error(), when it cannot be started or does not attach within timeoutMs.
    bool Start(const platform::SocketEndpoint& server, const std::string& outputFile,
               bool samplePhone = true, int timeoutMs = 20000);
    // The serial the server lists the phone under.
    const std::string& Serial() const { return serial_; }
    pid_t Pid() const { return process_.Pid(); }
    const std::string& Error() const { return error_; }

    // The phone stops answering, as a phone that hangs: every connection stays open.
    bool Pause();
    bool Resume();
    // Ends the phone at once (also a stopped one); its connections close.
    void Kill();

  private:
    platform::Process process_;
    std::string serial_;
    std::string error_;
};

}  // namespace vexa::test
