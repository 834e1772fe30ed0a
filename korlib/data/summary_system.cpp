/*
 * Asks the phone for its totals in one blocking exchange and keeps the answer for the getters.
 * Refresh sends, waits, checks the reply's module and decodes the pairs into a local list before
 * it stores anything, so a failure at any of these steps leaves the earlier figures in place. The
 * system is registered with the data-system factory during static initialisation, bound to the
 * current session's target.
 */
#include "korlib/data/summary_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <utility>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr std::uint8_t kTotalsOperation = 1;
// A module byte and a four-byte total: a count of 3 needs 15 bytes of body.
constexpr std::size_t kPairBytes = 1 + 4;

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TSummarySystem>([](const DataSystemContext&) -> vexa::TSummarySystem* {
        return new TSummarySystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TSummarySystemImpl::TSummarySystemImpl(RequestTarget& target) : target_(target) {}

bool TSummarySystemImpl::Refresh() {
    CommandRequest request(target_);
    if (!request.Send(module_summary, kTotalsOperation, 0) ||
        request.Wait(ReplyWaitMs(module_summary, kTotalsOperation)) != kReplyComplete) {
        return false;
    }
    LOG_Info("[TSummarySystemImpl] ReadResponse Success.%s:%d", __FILE__, __LINE__);
    const PackageHeader& header = request.ReplyHeader();
    if (header.module != module_summary) {
        return RefuseWith(err_invalid_state);
    }
    // The pairs are taken all or none.
    RecordReader reader(request.Reply());
    // The count comes from the reply header, so it is checked against the body before it sizes the
    // vector below.
    if (!reader.CanHold(header.count, kPairBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    std::vector<std::pair<std::uint8_t, std::int32_t>> pairs(header.count);
    for (auto& [module, total] : pairs) {
        if (!reader.Byte(module) || !reader.Int32(total)) {
            return RefuseWith(err_protocol_decode_failed);
        }
    }
    for (const auto& [module, total] : pairs) {
        // Modules without a getter are kept here too, for TotalOf. If a reply names a module
        // twice, the later pair wins.
        totals_[module] = total;
        switch (module) {
            case module_contact:
                contacts_ = total;
                break;
            case module_sms:
                shortMessages_ = total;
                break;
            case module_app:
                packages_ = total;
                break;
            case module_photo:
                photos_ = total;
                break;
            default:
                break;
        }
    }
    return true;
}

std::optional<std::int32_t> TSummarySystemImpl::TotalOf(std::uint8_t module) const {
    const auto found = totals_.find(module);
    return found == totals_.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
}
