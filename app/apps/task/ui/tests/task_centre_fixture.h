// The task centre's windows over a real task manager: downloads from the simulated download
// server through the program's HTTP client, pushes and installs on a phone whose answers the
// test sets, the task actions on the action bus, and the product skin.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/apps/task/tests/fake_task_phone.h"
#include "app/apps/task/tests/task_manager_fixture.h"
#include "app/ui/action_handler.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::task::test {

class TaskCentreTest : public vexa::test::ServiceSimulatorTest {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Posts "add_network_task" for the simulator's sample APK under the name.
    void AddStoreDownload(const std::wstring& name);
    // Posts "add_tivola_task" as a store page does, for the product with the sample APK.
    void AddStoreTask(int productId);
    std::string SampleApkAddress() const;
    std::string Downloads() const { return folders_.root() + "/downloads/"; }

    std::shared_ptr<FakePhone> phone_ = std::make_shared<FakePhone>();
    ActionHandlerRegistry registry_;
    RecordingObserver observer_;
};

}  // namespace vexa::task::test
