/*
 * Drives the library through its C calls and checks two outcomes: the text of the events file and
 * the request bodies that reach a local server. The fixture's program folder holds the settings
 * and events files, and its teardown shuts the library down because the library keeps state
 * between calls. Tests that upload start the server first, write its address into the settings
 * file, and then initialise the library. The last test calls the settings reader directly.
 */
#include "outside/tallyo/tallyo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/tallyo/upload_address.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

// A one-request-per-connection HTTP server on a loopback port of its own that keeps the
// bodies it was sent and answers every request with the status it is given.
class StatisticsServer {
  public:
    // The address carries port 0, so the kernel picks a free port, and getsockname reads it back
    // for the URL. The socket is listening before the thread starts, so a client can connect even
    // if accept4 has not run yet.
    StatisticsServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F00000B);  // 127.0.0.11
        socklen_t size = sizeof(address);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "cannot listen: " << std::strerror(errno);
        }
        url_ = "http://127.0.0.11:" + std::to_string(ntohs(address.sin_port)) + "/collect";
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: shutting the listener down makes the waiting accept4 fail, which ends
    // Serve and lets the join return. The descriptor is closed only after that, so the thread
    // cannot use a number that has since been given to another file.
    ~StatisticsServer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    const std::string& url() const { return url_; }
    void SetStatus(int status) { status_ = status; }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
    void Serve() {
        for (;;) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            std::size_t headerEnd = std::string::npos;
            std::size_t length = 0;
            // A request can arrive in several pieces, so reading goes on until the header end and
            // then the stated body length are in. With the header end at 100 and a Content-Length
            // of 20, it stops once 124 bytes are there, the 4 being the closing "\r\n\r\n".
            for (ssize_t n; (n = read(connection, buffer, sizeof(buffer))) > 0;) {
                request.append(buffer, static_cast<std::size_t>(n));
                if (headerEnd == std::string::npos &&
                    (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                    // The offset 16 is the length of "Content-Length: ". The name counts only when
                    // it stands before the header end; when it is absent, npos fails that test and
                    // the length is 0.
                    const auto field = request.find("Content-Length: ");
                    length = field < headerEnd ? std::stoul(request.substr(field + 16)) : 0;
                }
                if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + length) {
                    break;
                }
            }
            // The body is stored before the reply goes out, so once an upload call has its answer
            // the test can already find the body in Bodies().
            if (headerEnd != std::string::npos) {
                std::lock_guard lock(mutex_);
                bodies_.push_back(request.substr(headerEnd + 4));
            }
            const std::string reply = "HTTP/1.1 " + std::to_string(status_.load()) +
                                      " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!write(connection, reply.data(), reply.size());
            close(connection);
        }
    }

    int listener_ = -1;
    std::string url_;
    // Set by the test thread and read by the server thread, hence atomic.
    std::atomic<int> status_{200};
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::thread thread_;
};

// Fills a fixed field from the start and cuts longer text at the field size. In a 32-byte field,
// 31 nines and an "X" take every byte, while "4.2.2" leaves 27 zeros.
template <std::size_t Size>
void Put(char (&field)[Size], const std::string& text) {
    std::memset(field, 0, Size);  // a full field keeps no terminator
    std::memcpy(field, text.data(), std::min(Size, text.size()));
}

UsageHostInfo LoginHostInfo() {
    UsageHostInfo info{};
    Put(info.phoneModel, "Vexa X1");
    Put(info.firmwareVersion, "4.2.2");
    Put(info.platformType, "2");
    Put(info.productId, "10008");
    Put(info.programVersion, "2.1.0.15");
    Put(info.account, "LOGIN-TOKEN-abc123");
    Put(info.deviceId, "35-209900-176148-1");
    Put(info.phoneState, "0");
    Put(info.proxy, "proxy.local:8080");
    Put(info.proxyCredentials, "alice:PROXY-PASSWORD");
    return info;
}

class TallyoTest : public vexa::test::TempFoldersTest {
  protected:
    void TearDown() override { tlyo_uninitialize(); }

    void SetUploadAddress(const std::string& address) {
        folders_.WriteFile("program/Tallyo.ini", "[Upload]\n Address = " + address + " \n");
    }
    std::string EventsFile() {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() + "/TallyoEvents.txt");
    }
};

TEST_F(TallyoTest, NothingIsRecordedOutsideTheInitialisedLifetime) {
    const UsageHostInfo info = LoginHostInfo();
    EXPECT_EQ(tlyo_record(38), 0);
    EXPECT_EQ(tlyo_hostinfo(&info), 0);
    EXPECT_EQ(tlyo_uploadstart(), 0);
    EXPECT_EQ(tlyo_uploadaction(), 0);
    EXPECT_EQ(tlyo_uninitialize(), 0);
    ASSERT_EQ(tlyo_initialize(), 1);
    EXPECT_EQ(tlyo_hostinfo(nullptr), 0);
    EXPECT_EQ(tlyo_uninitialize(), 1);
    EXPECT_EQ(tlyo_record(38), 0);
    EXPECT_EQ(EventsFile(), "");
}

TEST_F(TallyoTest, WithoutAnAddressEventsStayLocalAndUploadsSucceedQuietly) {
    ASSERT_EQ(tlyo_initialize(), 1);
    UsageHostInfo info = LoginHostInfo();
    Put(info.phoneModel, "line\nbreak\tand tab");
    // A full field ends at its size; the account field that follows must not leak in.
    Put(info.programVersion, std::string(31, '9') + "X");
    EXPECT_EQ(tlyo_hostinfo(&info), 1);
    EXPECT_EQ(tlyo_record(38), 1);
    EXPECT_EQ(tlyo_record(277), 1);
    EXPECT_EQ(tlyo_uploadstart(), 1);
    EXPECT_EQ(tlyo_uploadaction(), 1);

    const std::string events = EventsFile();
    // The tab and line feed inside the model come out as blanks, since those two characters
    // separate the fields and end the record. The version field has no terminator, so the tab
    // right after "X" shows that copying stopped at 32 characters.
    EXPECT_NE(events.find("\thost\tmodel=line break and tab\tfirmware=4.2.2\tplatform=2"
                          "\tproduct=10008\tversion=9999999999999999999999999999999X"
                          "\tdevice=35-209900-176148-1\n"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("\tevent\t38\n"), std::string::npos);
    EXPECT_NE(events.find("\tevent\t277\n"), std::string::npos);
    EXPECT_EQ(events.find("LOGIN-TOKEN"), std::string::npos);
    EXPECT_EQ(events.find("PROXY-PASSWORD"), std::string::npos);
}

TEST_F(TallyoTest, UploadsGoToTheAddressWithoutTokensAndClearWhatWasSent) {
    StatisticsServer server;
    SetUploadAddress(server.url());
    ASSERT_EQ(tlyo_initialize(), 1);
    UsageHostInfo info = LoginHostInfo();
    // The model goes in as ANSI code page bytes and is expected in the body as the narrow literal
    // of the same characters.
    Put(info.phoneModel, vexa::text::WideToAnsi(L"华为"));
    ASSERT_EQ(tlyo_hostinfo(&info), 1);
    ASSERT_EQ(tlyo_record(40), 1);

    EXPECT_EQ(tlyo_uploadstart(), 1);
    EXPECT_EQ(tlyo_uploadaction(), 1);
    // The host record must be gone as well as the event, since the whole file has to be empty.
    EXPECT_EQ(EventsFile(), "") << "sent events leave the file";
    EXPECT_EQ(tlyo_uploadaction(), 1) << "nothing left to send";

    const std::vector<std::string> bodies = server.Bodies();
    // Three upload calls gave two requests: the last one had nothing to send and still succeeded.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].rfind("kind=start\nhost\tmodel=华为\t", 0), 0u) << bodies[0];
    EXPECT_EQ(bodies[1].rfind("kind=action\n", 0), 0u);
    EXPECT_NE(bodies[1].find("\tevent\t40\n"), std::string::npos);
    for (const std::string& body : bodies) {
        EXPECT_EQ(body.find("LOGIN-TOKEN"), std::string::npos);
        EXPECT_EQ(body.find("PROXY-PASSWORD"), std::string::npos);
        EXPECT_EQ(body.find("proxy.local"), std::string::npos);
    }
}

TEST_F(TallyoTest, AFailedUploadKeepsTheEventsForTheNextOne) {
    StatisticsServer server;
    SetUploadAddress(server.url());
    ASSERT_EQ(tlyo_initialize(), 1);
    ASSERT_EQ(tlyo_record(74), 1);
    server.SetStatus(500);
    EXPECT_EQ(tlyo_uploadaction(), 0);
    EXPECT_EQ(tlyo_uploadstart(), 0);
    EXPECT_NE(EventsFile().find("\tevent\t74\n"), std::string::npos);

    // 204 counts as success just as 200 does, and the event held back by the 500 goes out together
    // with the new one.
    server.SetStatus(204);
    ASSERT_EQ(tlyo_record(75), 1);
    EXPECT_EQ(tlyo_uploadaction(), 1);
    EXPECT_EQ(EventsFile(), "");
    const std::string last = server.Bodies().back();
    EXPECT_NE(last.find("\tevent\t74\n"), std::string::npos);
    EXPECT_NE(last.find("\tevent\t75\n"), std::string::npos);
}

TEST_F(TallyoTest, OnlyWebAddressesAreUploadedTo) {
    const std::string target = folders_.WriteFile("target.txt", "unchanged");
    SetUploadAddress("file://" + target);
    ASSERT_EQ(tlyo_initialize(), 1);
    ASSERT_EQ(tlyo_record(1), 1);
    EXPECT_EQ(tlyo_uploadaction(), 0);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(target), "unchanged");
    EXPECT_NE(EventsFile().find("\tevent\t1\n"), std::string::npos);
}

TEST_F(TallyoTest, TheUploadAddressSetting) {
    // The cases cover blanks inside the section brackets, "\r\n" line ends, a blank inside the
    // value that must stay, and an Address key in the wrong section or in none, which must be
    // ignored.
    struct Case {
        const char* file;
        const char* address;
    } cases[] = {
        {"[upload]\nAddress=http://a/b\n", "http://a/b"},
        {"; comment\n[ UPLOAD ]\r\n  address  =  http://a/b c  \r\n", "http://a/b c"},
        {"[other]\nAddress=http://wrong\n[upload]\nAddress=http://right\n", "http://right"},
        {"[upload]\nAddress=\n", ""},
        {"[upload]\nServer=http://a\n[next]\nAddress=http://b\n", ""},
        {"Address=http://outside-any-section\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexa::tallyo::ReadUploadAddress(folders_.WriteFile("t.ini", c.file)), c.address)
            << c.file;
    }
    EXPECT_EQ(vexa::tallyo::ReadUploadAddress(folders_.root() + "/absent.ini"), "");
}

}  // namespace
