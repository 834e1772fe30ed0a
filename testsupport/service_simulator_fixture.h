// The simulated web services for a test: the service simulator on a free port of 127.0.0.1,
// with the program folder's settings file pointing the suite's web site and download server
// at it. Header only: the test links servicesim_core.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "servicesim/service_simulator.h"
#include "testsupport/temp_folders.h"

namespace vexa::test {

// Sets an environment variable (or, with nothing, removes it) for one scope and puts the old
// value back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The "[config]" lines that point the suite at the simulator (the web site, the download
// server and its referer, the account service with its test keys).
inline std::string ServiceSettingsLines(const servicesim::ServiceSimulator& services) {
    const std::string base = services.BaseAddress();
    std::string lines = "VexaWebsite=" + base + "/\nDownloadServer=" + base +
                        "\nDownloadReferer=" + base + "/\nAccountServer=" + base +
                        "\nAccountUserCenter=" + base + "\nAccountRegisterServer=" + base +
                        "\nAccountSignKey=" + servicesim::kAccountSignKey +
                        "\nAccountAppKey=" + servicesim::kAccountAppKey + "\n";
    if (const auto& key = services.Key()) {
        lines += "FirmwareSigningKey=" +
                 servicesim::ToHex(key->publicKey.data(), key->publicKey.size()) + "\n";
    }
    return lines;
}

class ServiceSimulatorTest : public TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services_.Start());
        WriteSettings("");
    }
    void TearDown() override { services_.Stop(); }

    // Writes the program folder's "Mobivane.ini": the simulator's addresses under [config],
    // then `more` (further sections) as given.
    void WriteSettings(const std::string& more) {
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\n" + ServiceSettingsLines(services_) + more);
    }

    servicesim::ServiceSimulator services_;
};

}  // namespace vexa::test
