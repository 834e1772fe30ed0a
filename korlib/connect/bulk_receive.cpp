#include "korlib/connect/bulk_receive.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include "common/package_stream.h"

bool ReceiveWaiting(int socket, std::vector<std::uint8_t>& received) {
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return false;
    }
    const std::size_t before = received.size();
    received.resize(before + static_cast<std::size_t>(waiting));
    const ssize_t n =
        recv(socket, received.data() + before, static_cast<std::size_t>(waiting), MSG_DONTWAIT);
    received.resize(before + static_cast<std::size_t>(n > 0 ? n : 0));
    return n > 0;
}

PackageHeader ParseHeaderBytes(const std::uint8_t* bytes) {
    CPackageStream stream;
    stream.Write(bytes, kPackageHeaderSize);
    stream.SeekToBegin();
    return ReadPackageHeader(stream);
}
