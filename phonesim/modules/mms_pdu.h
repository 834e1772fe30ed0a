// The little of the MMS message encapsulation that the simulated phone needs: the headers it
// lists for every multimedia message (subject, sender, recipients, date), read out of a
// message the PC stores or sends, and a received message with one text part for the sample
// phone. Written on its own, apart from the MMS library, so that each checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::phonesim {

struct MmsHeaders {
    std::string subject;    // UTF-8
    std::string from;       // an address, without its "/TYPE=" suffix
    std::string to;         // addresses separated by ";"
    std::int64_t date = 0;  // seconds since 1970-01-01 00:00 UTC; 0 when absent

    bool operator==(const MmsHeaders&) const = default;
};

// The headers of an encoded message; false when the bytes do not begin as a message does or
// a header runs past their end.
bool ReadMmsHeaders(std::string_view pdu, MmsHeaders& headers);

// A retrieved message (as the phone keeps a received one) with the headers and one UTF-8
// text part.
std::string EncodeTextMms(const MmsHeaders& headers, std::string_view text);

}  // namespace vexa::phonesim
