/*
 * Keeps one factory per class name in an ordered map; Create looks the name up through Find and
 * calls the factory anew each time, so the caller alone owns the handler.
 */
#include "app/ui/action_handler.h"

bool ActionHandlerRegistry::Add(std::string className, Factory factory) {
    if (!factory) {
        return false;
    }
    return factories_.try_emplace(std::move(className), std::move(factory)).second;
}

const ActionHandlerRegistry::Factory* ActionHandlerRegistry::Find(
    std::string_view className) const {
    const auto found = factories_.find(className);
    return found == factories_.end() ? nullptr : &found->second;
}

std::unique_ptr<ActionHandler> ActionHandlerRegistry::Create(std::string_view className) const {
    const Factory* factory = Find(className);
    return factory ? (*factory)() : nullptr;
}

// Built on the first call, so start-up order does not matter.
ActionHandlerRegistry& ProgramActionHandlers() {
    static ActionHandlerRegistry registry;
    return registry;
}
