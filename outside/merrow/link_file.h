// The link file ".vexa-links" of the PC contact store: which card each phone contact was
// synchronised with, per phone. Phone contact ids are small numbers that another phone, or the
// same phone after a reset, gives again, so a link names the phone it belongs to.
//
// One link per line: the phone's identity, a tab, the contact's id in decimal, a tab, the
// card's uid, a line feed. The older format had no phone: the contact's id, a tab, the card's
// uid; such lines are read as links of no phone. Damaged lines are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merrow {

struct ContactLink {
    std::string phone;  // empty for a line of the older format
    std::uint64_t contact = 0;
    std::string card;
};

// A link file beyond this is not read (its links are lost, the cards stay).
inline constexpr std::size_t kMaxLinkFileBytes = 16u << 20;

// A phone identity that a link may carry: not empty, at most 256 bytes, no control
// characters (so that it cannot break a line).
bool IsLinkablePhone(std::string_view phone);

std::vector<ContactLink> ParseLinkFile(std::string_view bytes);
// The links of phones only (a link of no phone is not written).
std::string FormatLinkFile(const std::vector<ContactLink>& links);

}  // namespace merrow
