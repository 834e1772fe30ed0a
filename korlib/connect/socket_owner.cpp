/*
 * Finds the user id that owns the other end of a TCP connection made within the same machine, by
 * looking the connection up in the kernel's socket tables. LoopbackPeerOwner takes both addresses
 * from the accepted socket and passes them on with the ends swapped, because the wanted entry is
 * the peer's own socket. FindTcpSocketOwner then parses the table line by line and compares both
 * endpoints in the form the table prints them. No match, or an address that is not IPv4, gives no
 * owner.
 */
#include "korlib/connect/socket_owner.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An address as the tables print it: the 32-bit words of the address as they lie in
// memory, each printed as a number, then the port.
struct TableEndpoint {
    std::vector<std::uint32_t> words;  // one for IPv4, four for IPv6
    std::uint16_t port = 0;
};

bool ParseHex(std::string_view text, std::uint32_t& value) {
    // The whole text must be hexadecimal digits: empty text, a trailing character or a value
    // beyond 32 bits fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseEndpoint(std::string_view text, TableEndpoint& out) {
    const std::size_t colon = text.find(':');
    // The colon's place tells the address width: 8 digits are one IPv4 word, 32 digits are four
    // IPv6 words. "0100007F:1F90" has it at 8 and gives one word and port 8080. The heading has no
    // such colon and is refused.
    if (colon == std::string_view::npos || (colon != 8 && colon != 32)) {
        return false;
    }
    out.words.clear();
    for (std::size_t at = 0; at < colon; at += 8) {
        std::uint32_t word = 0;
        if (!ParseHex(text.substr(at, 8), word)) {
            return false;
        }
        out.words.push_back(word);
    }
    std::uint32_t port = 0;
    // ParseHex accepts 32 bits, so the range is checked before the cast below would cut the port
    // to 16.
    if (!ParseHex(text.substr(colon + 1), port) || port > 0xFFFF) {
        return false;
    }
    out.port = static_cast<std::uint16_t>(port);
    return true;
}

// The endpoint as a table of the given address width prints it.
TableEndpoint AsTableEndpoint(const sockaddr_in& address, std::size_t words) {
    TableEndpoint endpoint;
    // The table prints the port as a plain number, so it is brought to host order; the address
    // words stay in memory order, as the table prints those.
    endpoint.port = ntohs(address.sin_port);
    if (words == 1) {
        endpoint.words = {address.sin_addr.s_addr};
        return endpoint;
    }
    std::array<unsigned char, 16> mapped{};
    mapped[10] = 0xFF;
    mapped[11] = 0xFF;
    std::memcpy(mapped.data() + 12, &address.sin_addr.s_addr, 4);
    endpoint.words.resize(4);
    std::memcpy(endpoint.words.data(), mapped.data(), mapped.size());
    return endpoint;
}

bool SameEndpoint(const TableEndpoint& a, const TableEndpoint& b) {
    return a.port == b.port && a.words == b.words;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        // The last field may run to the end of the line; find_first_of then gives npos, which min
        // turns into the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

// Reads up to the end instead of asking for a size, as files under /proc report a size of 0. A
// file that cannot be opened gives an empty string, hence a table without matches.
std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<uid_t> FindTcpSocketOwner(std::string_view table, const sockaddr_in& self,
                                        const sockaddr_in& peer) {
    // Fields of a line: slot, own end, other end, state, queues, timer, retransmits, uid, ...
    constexpr std::size_t kLocalField = 1;
    constexpr std::size_t kRemoteField = 2;
    constexpr std::size_t kUidField = 7;
    while (!table.empty()) {
        const std::size_t newline = std::min(table.find('\n'), table.size());
        const std::vector<std::string_view> fields = Fields(table.substr(0, newline));
        // Drops the line before any continue below, so the loop always advances; min covers a last
        // line without a newline.
        table.remove_prefix(std::min(newline + 1, table.size()));

        TableEndpoint local;
        TableEndpoint remote;
        if (fields.size() <= kUidField || !ParseEndpoint(fields[kLocalField], local) ||
            !ParseEndpoint(fields[kRemoteField], remote)) {
            continue;  // the heading, or a line of another form
        }
        // Each end is compared in the width its own column uses. Both ends must match, as many
        // connections can share one of them.
        if (!SameEndpoint(local, AsTableEndpoint(self, local.words.size())) ||
            !SameEndpoint(remote, AsTableEndpoint(peer, remote.words.size()))) {
            continue;
        }
        uid_t uid = 0;
        const std::string_view text = fields[kUidField];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
        // A uid that is not wholly a decimal number is passed over, and the search goes on with
        // the next line.
        if (error == std::errc() && end == text.data() + text.size()) {
            return uid;
        }
    }
    return std::nullopt;
}

std::optional<uid_t> LoopbackPeerOwner(int acceptedSocket) {
    sockaddr_in ours{};
    sockaddr_in theirs{};
    socklen_t size = sizeof(ours);
    if (getsockname(acceptedSocket, reinterpret_cast<sockaddr*>(&ours), &size) != 0 ||
        ours.sin_family != AF_INET) {
        return std::nullopt;
    }
    // getsockname has overwritten size with the length it stored, so it is set anew for the second
    // call.
    size = sizeof(theirs);
    if (getpeername(acceptedSocket, reinterpret_cast<sockaddr*>(&theirs), &size) != 0 ||
        theirs.sin_family != AF_INET) {
        return std::nullopt;
    }
    // The peer's socket has the peer's address as its own end.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // The second table is needed because a peer may reach an IPv4 address through an IPv6
        // socket, which is listed only there. It is read only when the first has no match.
        if (auto owner = FindTcpSocketOwner(ReadWholeFile(table), theirs, ours)) {
            return owner;
        }
    }
    return std::nullopt;
}
