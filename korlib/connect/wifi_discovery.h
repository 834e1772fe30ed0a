// Wi-Fi discovery: the PC finds the phone whose companion app shows the code the user
// typed by sending one UDP request per network adapter to the discovery address and port
// of the link settings (by default the broadcast 255.255.255.255:12550), and takes the
// first answer that arrives within 100 ms.
//
// Request: a package header (module 52, operation 33, length 15 although the code follows,
// status 1, count 0) and the code as a text record. Answer: a package header with module 52
// whose length is the datagram's size, then three texts: the phone's model, a second text
// and the code.
#pragma once

#include <netinet/in.h>

#include <cstdint>

inline constexpr std::uint8_t kDiscoveryModule = 52;     // '4'
inline constexpr std::uint8_t kDiscoveryOperation = 33;  // '!'
// How long each adapter waits for its answer; also its sockets' time-outs.
inline constexpr int kDiscoveryWaitMs = 100;

struct WifiAnswer {
    wchar_t model[64];
    char phoneAddress[64];  // the answering host's IPv4 address, dotted
    wchar_t code[64];
    wchar_t secondText[64];
};

// 1 when an answer was taken into *answer, else 0.
int SendWifiBroadcast(WifiAnswer* answer, const wchar_t* code);

// The texts of an answer datagram (all but the phone's address, which is the sender's);
// false when it is no answer: another module, a length other than its size, a text that
// does not read or fill its field.
bool ReadWifiAnswer(const std::uint8_t* datagram, std::size_t size, WifiAnswer* answer);

// One request to `destination` and one answer on a prepared UDP socket.
bool WifiDiscoveryExchange(const sockaddr_in& destination, const wchar_t* code, int socket,
                           WifiAnswer* answer);
