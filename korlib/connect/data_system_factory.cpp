/*
 * Keeps a maker per data-system kind and one keeper for pushed messages behind a single mutex.
 * Registration fills the slots; the lookups copy the function out under the lock and call it
 * afterwards, so a slow maker holds nobody up and may itself register something.
 */
#include "korlib/connect/data_system_factory.h"

#include <array>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::array<DataSystemMaker, kDataSystemKinds> makers;
    PushedShortMessageKeeper keeper;
};

// Made on first use, so that registrations from other files' start-up find it ready.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterDataSystemMaker(DataSystemKind kind, DataSystemMaker maker) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // at() throws for a kind outside the array instead of writing past its end.
    registry.makers.at(static_cast<std::size_t>(kind)) = std::move(maker);
}

OwnedDataSystem MakeDataSystem(DataSystemKind kind, const DataSystemContext& context) {
    DataSystemMaker maker;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        maker = registry.makers.at(static_cast<std::size_t>(kind));
    }
    // Calling an empty std::function would throw, so an unregistered kind gives an empty owner.
    if (!maker) {
        return {};
    }
    return maker(context);
}

bool RegisterPushedShortMessageKeeper(PushedShortMessageKeeper keeper) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.keeper = std::move(keeper);
    return true;
}

vexa::ShortMsg* KeepPushedShortMessage(vexa::TShortMsgSystem& system,
                                       const PushedShortMessage& message) {
    PushedShortMessageKeeper keeper;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // The copy stays callable when another thread replaces the keeper during the call.
        keeper = registry.keeper;
    }
    return keeper ? keeper(system, message) : nullptr;
}
