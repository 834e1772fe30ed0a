/*
 * Keeps ordinary and stream handlers in two separate tables keyed by module and operation, both
 * guarded by one mutex. Lookups return copies, so a caller runs a handler without holding the
 * lock, and a later registration does not disturb a handler already fetched.
 */
#include "phonesim/handler_registry.h"

namespace vexa::phonesim {

void HandlerRegistry::Register(std::uint8_t module, std::uint8_t operation, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{module, operation}] = std::move(handler);
}

Handler HandlerRegistry::Find(std::uint8_t module, std::uint8_t operation) const {
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find({module, operation});
    // The caller must test the result before using it, because calling an empty std::function
    // throws.
    return found == handlers_.end() ? Handler() : found->second;
}

void HandlerRegistry::RegisterStream(std::uint8_t module, std::uint8_t operation,
                                     StreamHandler handler) {
    std::lock_guard lock(mutex_);
    streamHandlers_[{module, operation}] = std::move(handler);
}

StreamHandler HandlerRegistry::FindStream(std::uint8_t module, std::uint8_t operation) const {
    std::lock_guard lock(mutex_);
    const auto found = streamHandlers_.find({module, operation});
    return found == streamHandlers_.end() ? StreamHandler() : found->second;
}

}  // namespace vexa::phonesim
