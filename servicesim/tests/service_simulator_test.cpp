// The simulator as a peer: routes, request log, fault switches, its proxy face and the
// program.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/process.h"
#include "servicesim/service_simulator.h"
#include "testsupport/wait_until.h"

namespace vexa::servicesim {
namespace {

using namespace std::chrono_literals;

class ServiceSimulatorTest : public ::testing::Test {
  protected:
    // The route is added after the start, so the tests also rely on routes taking effect in a
    // running server. Its reply echoes the decoded "name" parameter, which lets each test
    // recognise its own request.
    void SetUp() override {
        ASSERT_TRUE(services_.Start());
        services_.Routes().Add("GET", "/hello", [](const ServiceRequest& request) {
            return ServiceReply{200, "text/plain", "hello " + request.Param("name")};
        });
    }

    // The short read timeout makes a missing answer fail the test after two seconds instead of
    // holding it up.
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", services_.Port());
        client.set_read_timeout(2s);
        return client;
    }

    ServiceSimulator services_;
};

TEST_F(ServiceSimulatorTest, AnswersItsRoutesAndLogsEveryRequest) {
    auto client = Client();
    const auto hello = client.Get("/hello?name=%E4%BD%A0", {{"User-Agent", "probe/1"}});
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->status, 200);
    EXPECT_EQ(hello->body, "hello 你");
    const auto missing = client.Get("/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    const auto log = services_.Log().All();
    // The request without a route is logged as well, in order of arrival.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/hello");
    // The header was sent as "User-Agent" and is looked up in lower case.
    EXPECT_EQ(log[0].Header("user-agent"), "probe/1");
    EXPECT_FALSE(log[0].viaProxy);
    EXPECT_EQ(log[1].path, "/nothing");
}

TEST_F(ServiceSimulatorTest, InterfacesOfTheFrontPageGoByTheirQueryParameter) {
    services_.Routes().AddInterface("GET", "interface/probe", [](const ServiceRequest&) {
        return ServiceReply{200, "text/plain", "probe"};
    });
    auto client = Client();
    // Only "q" chooses the interface; the extra parameter does not disturb the match.
    const auto probe = client.Get("/?q=interface/probe&x=1");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->body, "probe");
    const auto other = client.Get("/?q=interface/other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(ServiceSimulatorTest, FaultSwitchesChangeTheAnswers) {
    struct Case {
        Fault fault;
        int status;
        std::string body;
    };
    // The 206 case keeps the full body and changes only the status, while the empty case keeps
    // status 200 and drops the body. The error cases replace both.
    const Case cases[] = {
        {Fault::kPartial206, 206, "hello a"},
        {Fault::kNotFound404, 404, "<html><body>404</body></html>"},
        {Fault::kError500, 500, "<html><body>500</body></html>"},
        {Fault::kEmptyBody, 200, ""},
    };
    auto client = Client();
    for (const Case& c : cases) {
        // No Clear is needed between the cases: each result must come from the switch set last.
        services_.Faults().Set({c.fault, "/hello"});
        const auto answer = client.Get("/hello?name=a");
        ASSERT_TRUE(answer) << static_cast<int>(c.fault);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
    }
    // Only the targets that contain the switch's text.
    const auto other = client.Get("/nothing");
    ASSERT_TRUE(other);
    // The empty-body switch for "/hello" is still set and would give 200 here, so the 404 shows
    // that it left this target alone.
    EXPECT_EQ(other->status, 404);
}

TEST_F(ServiceSimulatorTest, AClosedAnswerBreaksOffAndAStalledOneWaitsForTheSwitch) {
    // An empty text is contained in every target, so the switch applies to all requests.
    services_.Faults().Set({Fault::kClose, ""});
    EXPECT_FALSE(Client().Get("/hello?name=abcdef"));

    services_.Faults().Set({Fault::kStall, ""});
    httplib::Client stalled("127.0.0.1", services_.Port());
    stalled.set_read_timeout(1s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stalled.Get("/hello?name=abcdef"));
    // Shows that the request failed by running into its one-second timeout and not by an early
    // break; the missing 100 ms allow for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    // Clearing the switch is enough to heal the service; no restart is needed before the next
    // request.
    services_.Faults().Clear();
    const auto healed = Client().Get("/hello?name=b");
    ASSERT_TRUE(healed);
    EXPECT_EQ(healed->body, "hello b");
}

TEST_F(ServiceSimulatorTest, StopReleasesAStalledAnswer) {
    services_.Faults().Set({Fault::kStall, ""});
    // The request blocks until the server gives way, so it runs in its own thread while the test
    // calls Stop.
    std::thread client([this] {
        httplib::Client stalled("127.0.0.1", services_.Port());
        stalled.set_read_timeout(30s);
        stalled.Get("/hello");
    });
    // The stop must not come before the request has reached the server, or there would be no
    // stalled answer to release.
    ASSERT_TRUE(services_.Log().WaitForCount(1, 60s));
    const auto start = std::chrono::steady_clock::now();
    services_.Stop();
    // The bound lies below the client's 30 s read timeout, so a Stop that merely waited for the
    // client to give up would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "not the client's 30 s";
    client.join();
}

TEST_F(ServiceSimulatorTest, AsAProxyItAnswersAndRecordsTheProxyCredentials) {
    httplib::Client client("127.0.0.1", services_.Port());
    // The simulator is target and proxy at once, so the same route answers although the request
    // takes the proxy form.
    client.set_proxy("127.0.0.1", services_.Port());
    client.set_proxy_basic_auth("user", "pa:ss");
    const auto answer = client.Get("/hello?name=p");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello p");
    const auto log = services_.Log().All();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].viaProxy);
    // A request to a proxy names the full address; the log must hold only its path.
    EXPECT_EQ(log[0].path, "/hello");
    // This is the Base64 text of "user:pa:ss": the password's own colon is kept, and only the
    // first colon separates it from the name.
    EXPECT_EQ(log[0].Header("proxy-authorization"), "Basic dXNlcjpwYTpzcw==");
}

TEST(ServiceSimulatorProgram, ServesUntilItIsStopped) {
    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/servicesim";
    // A short-lived simulator finds a free port. It is destroyed when the lambda returns, before
    // the program is started on that port.
    const int port = [] {
        ServiceSimulator probe;
        EXPECT_TRUE(probe.Start());
        return probe.Port();
    }();
    platform::Process process;
    platform::ProcessOptions options;
    options.output = platform::ProcessOptions::Output::Discard;
    ASSERT_TRUE(process.Start({program, "--port", std::to_string(port)}, options));
    httplib::Client client("127.0.0.1", port);
    int status = 0;
    // The program needs time to open its port; until then the requests fail and status stays 0,
    // which keeps the loop going.
    vexa::test::WaitUntil([&] {
        if (const auto answer = client.Get(kRevisionListPath)) {
            status = answer->status;
        }
        return status != 0;
    });
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(process.Signal(SIGTERM));
    ASSERT_TRUE(process.Wait(60000));
    // Exit code 0 means that the program handled SIGTERM and ended by itself, since the signal's
    // default action would have killed it.
    EXPECT_EQ(process.ExitCode(), 0);
}

}  // namespace
}  // namespace vexa::servicesim
