// The base of every action handler, and the registry through which the action bus creates a
// handler from the class name its action map names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

class ActionParams;

class ActionHandler {
  public:
    virtual ~ActionHandler() = default;
    // Runs on a pool thread of the action bus with the bus's own copy of the poster's
    // parameters, or null when the action was posted without any.
    virtual void Execute(const ActionParams* params) = 0;
};

// Class name -> factory of a new, default-constructed handler. Filled at start-up, before
// the action bus reads its map, and only read afterwards.
class ActionHandlerRegistry {
  public:
    using Factory = std::function<std::unique_ptr<ActionHandler>()>;

    // Registers under the given name; false (the first registration stays) when the name
    // is taken or the factory is empty.
    bool Add(std::string className, Factory factory);

    template <typename Handler>
    bool Register(std::string className) {
        static_assert(std::is_base_of_v<ActionHandler, Handler>);
        return Add(std::move(className), [] { return std::make_unique<Handler>(); });
    }

    // The factory registered under exactly this name, or null.
    const Factory* Find(std::string_view className) const;
    // A new handler of the named class, or null when no such class is registered.
    std::unique_ptr<ActionHandler> Create(std::string_view className) const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// Registers a handler class under its own class name, spelled once.
#define REGISTER_ACTION_HANDLER(registry, HandlerClass) \
    (registry).Register<HandlerClass>(#HandlerClass)

// The program's registry, the one the action bus reads its map against.
ActionHandlerRegistry& ProgramActionHandlers();
