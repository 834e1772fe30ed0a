/*
 * Answers the summary request with one total for each of four kinds, as a module byte and an
 * Int32, preferring a registered counter to the section's own number.
 */
#include "phonesim/modules/summary_module.h"

#include <utility>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/summary_counts.h"
#include "phonesim/modules/summary_section.h"

namespace vexa::phonesim {
namespace {

constexpr std::uint8_t kTotals = 1;

Reply Totals(const Request&, PhoneStore& store) {
    // Held across the loop, because the counters read the store and rely on their caller's lock.
    auto lock = store.Lock();
    const SummarySection& own = store.Section<SummarySection>();
    const std::pair<std::uint8_t, std::int32_t> kinds[] = {
        {module_contact, own.contacts},
        {module_sms, own.shortMessages},
        {module_app, own.apps},
        {module_photo, own.photos},
    };
    WireWriter body;
    for (const auto& [module, ownTotal] : kinds) {
        // A counter that returns 0 still wins; ownTotal is used only when none is registered.
        body.Byte(module).Int32(CountForSummary(module, store).value_or(ownTotal));
    }
    return Reply{1, static_cast<std::uint32_t>(std::size(kinds)), body.Take()};
}

}  // namespace

void RegisterSummaryModule(HandlerRegistry& handlers) {
    handlers.Register(module_summary, kTotals, Totals);
}

}  // namespace vexa::phonesim
