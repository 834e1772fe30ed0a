// Sending a file on a socket: every byte arrives, and a peer that has gone makes the send
// fail instead of ending the process with SIGPIPE.
#include "platform/base/send_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/unique_fd.h"

namespace {

using vexa::platform::SendFileToSocket;
using vexa::platform::UniqueFd;

UniqueFd FileWith(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    UniqueFd fd(dup(fileno(file)));
    std::fclose(file);
    lseek(fd.get(), 0, SEEK_SET);
    return fd;
}

TEST(SendFileToSocket, SendsTheBytesFromTheFilePosition) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    UniqueFd sender(pair[0]);
    UniqueFd receiver(pair[1]);
    UniqueFd file = FileWith("skip:payload");
    lseek(file.get(), 5, SEEK_SET);
    ASSERT_TRUE(SendFileToSocket(sender.get(), file.get(), 7));
    char got[8] = {};
    ASSERT_EQ(recv(receiver.get(), got, 7, MSG_WAITALL), 7);
    EXPECT_STREQ(got, "payload");
    EXPECT_FALSE(SendFileToSocket(sender.get(), file.get(), 1));  // the file has ended
}

TEST(SendFileToSocket, APeerThatHasGoneFailsTheSend) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    UniqueFd sender(pair[0]);
    close(pair[1]);
    UniqueFd file = FileWith(std::string(4096, 'x'));
    EXPECT_FALSE(SendFileToSocket(sender.get(), file.get(), 4096));  // and the test lives on
}

}  // namespace
