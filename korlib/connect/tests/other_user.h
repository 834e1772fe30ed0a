// Another local account, for the tests that show what it cannot reach: small perl scripts
// (perl-base is on every Debian system) run as "nobody" through runuser.
#pragma once

#include <optional>
#include <string>

#include "platform/base/process.h"

namespace korlib_test {

// Why no script can run as another user here (not root, no runuser, no user "nobody");
// nothing when one can.
std::optional<std::string> OtherUserUnavailable();

enum class OtherUserConnect { kConnected, kRefused, kNotRun };
// Whether "nobody" can connect to the socket file.
OtherUserConnect ConnectAsOtherUser(const std::string& socketPath);

// "nobody" listening on a socket file, accepting every connection, until Stop (or a minute).
class OtherUserListener {
  public:
    ~OtherUserListener() { Stop(); }
    // True once the socket file is there.
    bool Start(const std::string& socketPath);
    void Stop();

  private:
    vexa::platform::Process runner_;
};

}  // namespace korlib_test
