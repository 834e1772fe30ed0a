// A fixture for tests of a phone that stops answering: the device library's USB session to
// the phone simulator running as a process of its own (with the sample data), attached to
// the bridge test's adb server, so that a test can stop the phone (SIGSTOP) and see what every
// job of the session does then. A test waits for a job with a generous deadline only against
// a hang; its assertions are on the job's outcome.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "platform/base/text_convert.h"
#include "testsupport/phone_process.h"

namespace korlib_test {

class PhoneProcessSessionTest : public BridgeTest {
  protected:
    // samplePhone: the phone holds the sample data, else nothing.
    explicit PhoneProcessSessionTest(bool samplePhone = true) : samplePhone_(samplePhone) {}

    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        ASSERT_TRUE(
            phone_.Start(server_.Endpoint(), folders_.root() + "/phonesim.out", samplePhone_))
            << phone_.Error();
        vexa::IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        int error = -1;
        session_ = bridge->OpenSession(vexa::text::Utf8ToWide(phone_.Serial()).c_str(), &error);
        ASSERT_NE(session_, nullptr) << error << " " << korGetLastError();
    }
    void TearDown() override {
        // A phone that is gone closes every connection: nothing of the session waits on.
        phone_.Kill();
        korCleanup();
    }

    // Runs the job on a thread of its own and waits for its end up to `deadline`; false when
    // it was still running then (the phone is then ended, so that the job ends too).
    bool EndsWithin(const std::function<void()>& job, std::chrono::seconds deadline) {
        auto done = std::async(std::launch::async, job);
        if (done.wait_for(deadline) == std::future_status::ready) {
            done.get();
            return true;
        }
        phone_.Kill();
        done.wait();
        return false;
    }

    const bool samplePhone_;
    vexa::test::PhoneProcess phone_;
    vexa::TSession* session_ = nullptr;
};

}  // namespace korlib_test
