// The ids of the contacts page's tree nodes: a group's own id (the low 32 bits of the
// phone's group id, 1 and above) or one of the fixed nodes below. Contact storages are the
// contact system's own selectors (contact_store_phone ... contact_store_all).
#pragma once

#include <cstdint>

using ContactNodeId = std::int32_t;

namespace contact_node {
inline constexpr ContactNodeId kNone = -1;
inline constexpr ContactNodeId kCallRecordRoot = -2;
inline constexpr ContactNodeId kAllCalls = -3;
inline constexpr ContactNodeId kMissedCalls = -4;
inline constexpr ContactNodeId kReceivedCalls = -5;
inline constexpr ContactNodeId kDialledCalls = -6;
inline constexpr ContactNodeId kContactsRoot = -16;
inline constexpr ContactNodeId kAllContacts = -17;
inline constexpr ContactNodeId kPhoneMemory = -18;
inline constexpr ContactNodeId kSim1 = -19;  // the SIM of a single-SIM phone, or SIM 1
inline constexpr ContactNodeId kSim2 = -20;
inline constexpr ContactNodeId kFavorites = -22;
inline constexpr ContactNodeId kUngrouped = -23;

inline bool IsCallRecordNode(ContactNodeId id) {
    return id <= kAllCalls && id >= kDialledCalls;
}
inline bool IsGroupNode(ContactNodeId id) {
    return id >= 1;
}
}  // namespace contact_node
