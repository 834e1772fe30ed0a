// The simulated web services for a test: the service simulator on a free port of 127.0.0.1,
// with the program folder's settings file pointing the suite's web site and download server
// at it. Header only: the test links servicesim_core.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "servicesim/service_simulator.h"
#include "testsupport/temp_folders.h"

namespace vexa::test {

// The "[config]" lines that point the suite at the simulator (both servers and the referer).
inline std::string ServiceSettingsLines(const servicesim::ServiceSimulator& services) {
    const std::string base = services.BaseAddress();
    return "VexaWebsite=" + base + "/\nDownloadServer=" + base + "\nDownloadReferer=" + base +
           "/\n";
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
