// How long a delete-all waits for the phone's reply. The phone deletes what it holds item by
// item before it answers, so the wait follows how much that is: the usual wait and a share
// per item. A phone that stopped answering is noticed in time, and a full one is not cut
// off.
#pragma once

#include <cstdint>
#include <optional>

class RequestTarget;

// The share of the wait per item the phone holds.
inline constexpr int kDeleteAllWaitPerItemMs = 20;
// Items assumed when the phone's count cannot be told.
inline constexpr int kDeleteAllUnknownItems = 5000;

// The wait for a phone that holds `items` items.
int DeleteAllWaitMs(std::int64_t items);

// The wait of a delete-all of the module: from the cache's count when it is loaded, else from
// the total the phone reports for the module (its summary), else for kDeleteAllUnknownItems.
int DeleteAllWaitMs(RequestTarget& target, std::uint8_t module, std::optional<int> cachedCount);
