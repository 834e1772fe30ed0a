// The action bus: any window or worker asks for a piece of work by name ("add_task",
// "delete_picture", ...). "ActionMap.xml" beside the program maps each name to the class of
// its handler; posting creates a fresh handler of that class and runs it on a pool of five
// threads with a private copy of the poster's parameters.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/ui/action_handler.h"
#include "app/ui/action_params.h"

inline constexpr char kActionMapFileName[] = "ActionMap.xml";
inline constexpr wchar_t kActionMapLostMessage[] = L"Xml file of ActionMap is lost.";

class ActionManager {
  public:
    virtual ~ActionManager() = default;
    // Callable from any thread, also from inside a handler. The bus works on its own copy of
    // the parameters (null for none); the caller keeps and frees its object.
    virtual void Post(std::string_view action, const ActionParams* params) = 0;
};

class ActionManagerImpl final : public ActionManager {
  public:
    static constexpr int kPoolThreads = 5;

    // Handler classes are looked up in the given registry while loading.
    explicit ActionManagerImpl(const ActionHandlerRegistry& registry = ProgramActionHandlers());
    // Runs every action queued so far, lets the pool threads end and waits for them; a post
    // that arrives meanwhile is dropped.
    ~ActionManagerImpl() override;
    ActionManagerImpl(const ActionManagerImpl&) = delete;
    ActionManagerImpl& operator=(const ActionManagerImpl&) = delete;

    // Reads the action map ("/ActionMap/Action" entries with "Name" and "Handler"; the first
    // entry of a name wins, entries naming an unregistered class or lacking a child are
    // skipped) and starts the pool. False when the file cannot be read or is not well-formed.
    bool Load(const std::wstring& path);

    // An unknown name is ignored.
    void Post(std::string_view action, const ActionParams* params) override;

  private:
    struct Request {
        std::string action;
        std::unique_ptr<ActionHandler> handler;
        std::unique_ptr<ActionParams> params;  // null when posted without parameters
    };

    void StartPool();
    void StopPool();
    void WorkerLoop();
    static void Run(Request& request);

    const ActionHandlerRegistry& registry_;
    // Filled once by Load and only read afterwards, so lookups take no lock.
    std::map<std::string, ActionHandlerRegistry::Factory, std::less<>> handlers_;
    bool loaded_ = false;

    std::mutex mutex_;  // guards everything below
    std::condition_variable workQueued_;
    std::condition_variable workerEnded_;
    std::deque<Request> queue_;
    std::vector<std::thread> threads_;
    int liveWorkers_ = 0;
    bool stopping_ = false;
};

// The process-wide holder of the one action manager. Posting through it is safe from any
// thread at any time: before start-up, after a failed start-up and once the manager has been
// deleted at exit, a post does nothing.
class ActionManagerSlot {
  public:
    ActionManagerSlot() = default;
    ~ActionManagerSlot();
    ActionManagerSlot(const ActionManagerSlot&) = delete;
    ActionManagerSlot& operator=(const ActionManagerSlot&) = delete;

    void Post(std::string_view action, const ActionParams* params) const;
    explicit operator bool() const;
    // Installs a manager, or with none deletes the installed one (at exit). A manager being
    // replaced is deleted after it has been taken out, so posts never reach it meanwhile.
    void Reset(std::unique_ptr<ActionManager> manager = nullptr);

  private:
    mutable std::shared_mutex mutex_;
    std::unique_ptr<ActionManager> manager_;
};

extern ActionManagerSlot g_pActionManager;

// Start-up: reads "ActionMap.xml" in the program folder into a new manager and installs it
// in g_pActionManager. When the file is missing, shows kActionMapLostMessage through
// showMessage (the shell's plain message box) and returns false; an unreadable or
// malformed map returns false without a message. The program goes on either way.
bool InitActionManager(const std::function<void(const std::wstring&)>& showMessage = {});
