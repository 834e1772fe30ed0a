/*
 * Maps action names to handler factories and runs posted actions on a thread pool. A post enters
 * through ActionManagerSlot, which forwards it to ActionManagerImpl; there the handler and a copy
 * of the parameters are made on the poster's thread and queued, and a pool thread later executes
 * them. Load must come first, since it fills the name map and then starts the threads. The queue,
 * the worker count and the stop flag share one mutex.
 */
#include "app/ui/action_manager.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/ui/xml_manager.h"
#include "outside/jotter/jotter.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace {

// How long the pool's stop waits before it writes that actions are still running.
constexpr auto kStopReportInterval = std::chrono::milliseconds(36000);

}  // namespace

ActionManagerSlot g_pActionManager;

ActionManagerImpl::ActionManagerImpl(const ActionHandlerRegistry& registry) : registry_(registry) {}

ActionManagerImpl::~ActionManagerImpl() {
    StopPool();
}

// A failed read leaves loaded_ false, so Load may be tried again; after a success it returns
// false. A well-formed file without matching entries still counts as loaded, and each post then
// finds no handler.
bool ActionManagerImpl::Load(const std::wstring& path) {
    if (loaded_) {
        return false;
    }
    CXMLManager xml;
    if (!xml.LoadFile(path)) {
        return false;
    }
    XmlNodeList actions;
    xml.SelectNodes(L"/ActionMap/Action", nullptr, actions);
    for (xmlNode* action : actions) {
        xmlNode* name = nullptr;
        xmlNode* handler = nullptr;
        if (!xml.SelectSingleNode(L"Name", action, name) ||
            !xml.SelectSingleNode(L"Handler", action, handler)) {
            LOG_Error("[ActionManagerImpl] an action entry lacks its Name or Handler.%s:%d",
                      __FILE__, __LINE__);
            continue;
        }
        const std::string className = vexa::text::WideToUtf8(CXMLManager::GetText(handler));
        const ActionHandlerRegistry::Factory* factory = registry_.Find(className);
        if (!factory) {
            LOG_Info("[ActionManagerImpl] no handler class %s is registered.%s:%d",
                     className.c_str(), __FILE__, __LINE__);
            continue;
        }
        handlers_.try_emplace(vexa::text::WideToAnsi(CXMLManager::GetText(name)), *factory);
    }
    loaded_ = true;
    StartPool();
    return true;
}

void ActionManagerImpl::Post(std::string_view action, const ActionParams* params) {
    const auto found = handlers_.find(action);
    if (found == handlers_.end()) {
        return;
    }
    Request request{std::string(action), nullptr, nullptr};
    // The factory and Clone may throw; a standard exception is logged here and does not reach the
    // poster.
    try {
        request.handler = found->second();
        request.params = params ? params->Clone() : nullptr;
    } catch (const std::exception& error) {
        LOG_Error("[ActionManagerImpl] cannot create the handler of %s: %s.%s:%d",
                  request.action.c_str(), error.what(), __FILE__, __LINE__);
        return;
    }
    if (!request.handler) {
        LOG_Error("[ActionManagerImpl] cannot create the handler of %s.%s:%d",
                  request.action.c_str(), __FILE__, __LINE__);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(request));
    }
    workQueued_.notify_one();
}

// The mutex is held for the whole loop, so a new worker cannot lower liveWorkers_ before it has
// been counted. A thread that fails to start is not counted: with three of five started, StopPool
// waits for three.
void ActionManagerImpl::StartPool() {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kPoolThreads; ++i) {
        try {
            threads_.emplace_back(&ActionManagerImpl::WorkerLoop, this);
            ++liveWorkers_;
        } catch (const std::system_error& error) {
            LOG_Error("[ActionManagerImpl] cannot start a pool thread: %s.%s:%d", error.what(),
                      __FILE__, __LINE__);
        }
    }
}

// Each worker leaves only when the queue is empty, so waiting for the workers also covers the
// actions they still have to take. If Load never succeeded, liveWorkers_ is 0 and the wait ends at
// once.
void ActionManagerImpl::StopPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    workQueued_.notify_all();
    // Threads are never ended by force: a handler still running owns its request.
    while (
        !workerEnded_.wait_for(lock, kStopReportInterval, [this] { return liveWorkers_ == 0; })) {
        LOG_Error("[ActionManagerImpl] still waiting for %d pool threads.%s:%d", liveWorkers_,
                  __FILE__, __LINE__);
    }
    lock.unlock();
    // A std::thread still joinable when destroyed would end the program, so even finished workers
    // are joined.
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void ActionManagerImpl::WorkerLoop() {
    for (;;) {
        // Declared inside the loop so that the handler and its parameters are freed before the
        // next wait.
        Request request;
        {
            std::unique_lock lock(mutex_);
            workQueued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The wait has ended, so an empty queue here means stopping_ is set; with work left
            // the thread goes on even while stopping.
            if (queue_.empty()) {
                --liveWorkers_;
                workerEnded_.notify_all();
                return;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        Run(request);
    }
}

// An exception leaving a thread's function would terminate the process, so both kinds stop here
// and the worker lives on.
void ActionManagerImpl::Run(Request& request) {
    try {
        request.handler->Execute(request.params.get());
    } catch (const std::exception& error) {
        LOG_Error("[ActionManagerImpl] the handler of %s failed: %s.%s:%d", request.action.c_str(),
                  error.what(), __FILE__, __LINE__);
    } catch (...) {
        LOG_Error("[ActionManagerImpl] the handler of %s failed.%s:%d", request.action.c_str(),
                  __FILE__, __LINE__);
    }
}

ActionManagerSlot::~ActionManagerSlot() {
    Reset();
}

// The shared lock is kept through the call, so Reset cannot take the manager out while a post is
// inside it; posters do not exclude one another here.
void ActionManagerSlot::Post(std::string_view action, const ActionParams* params) const {
    std::shared_lock lock(mutex_);
    if (manager_) {
        manager_->Post(action, params);
    }
}

ActionManagerSlot::operator bool() const {
    std::shared_lock lock(mutex_);
    return manager_ != nullptr;
}

void ActionManagerSlot::Reset(std::unique_ptr<ActionManager> manager) {
    {
        std::unique_lock lock(mutex_);
        manager_.swap(manager);
    }
    // The old manager is deleted outside the lock: its handlers may still post while its
    // pool drains, and those posts must not wait for the lock.
    manager.reset();
}

// The new manager is installed only after a successful load, so a failure leaves the slot as it
// was. An error while checking for the file counts as missing, because exists then returns false.
bool InitActionManager(const std::function<void(const std::wstring&)>& showMessage) {
    const std::string path = vexa::platform::ProgramFile(kActionMapFileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        LOG_Error("[ActionManager] %s is missing.%s:%d", path.c_str(), __FILE__, __LINE__);
        if (showMessage) {
            showMessage(kActionMapLostMessage);
        }
        return false;
    }
    auto manager = std::make_unique<ActionManagerImpl>(ProgramActionHandlers());
    if (!manager->Load(vexa::text::Utf8ToWide(path))) {
        LOG_Error("[ActionManager] %s cannot be read.%s:%d", path.c_str(), __FILE__, __LINE__);
        return false;
    }
    g_pActionManager.Reset(std::move(manager));
    return true;
}
