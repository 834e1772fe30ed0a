// Where the simulated phone's summary (module 22) takes its totals from. A module that
// keeps the records of a counted kind registers a counter for its module number when it
// registers its handlers, for example:
//
//     RegisterSummaryCounter(module_contact, [](PhoneStore& store) {
//         return static_cast<std::int32_t>(store.Section<ContactsSection>().contacts.size());
//     });
//
// A counted kind without a counter is answered with the summary section's own number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vexa::phonesim {

class PhoneStore;

// Called with the store's lock held.
using SummaryCounter = std::function<std::int32_t(PhoneStore& store)>;

// Replaces the counter of that module; an empty function removes it. Counters are shared
// by every simulator of the process, so they must read only the store they are given.
void RegisterSummaryCounter(std::uint8_t module, SummaryCounter counter);
// The registered counter's total; nothing without a counter. Call with the lock held.
std::optional<std::int32_t> CountForSummary(std::uint8_t module, PhoneStore& store);

}  // namespace vexa::phonesim
