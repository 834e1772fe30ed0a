/*
 * Owns the tasks and carries them from being added to being finished or deleted, reporting to
 * observers on the way. Load reads the saved lists before it publishes the single instance.
 * AddTask and ResumeTask queue a task in a worker pool, whose worker comes back through
 * RunDownload or RunInstall to the linked transfer; OnDownloaded passes a task on to installing
 * and CompleteTask moves it to the finished list. taskLock_ guards the lists and observerLock_ the
 * observers. Deleted tasks move to a third list instead of being freed, because workers and
 * observers hold plain pointers.
 */
#include "app/apps/task/task_manager.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/apps/task/task_files.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_list_file.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"

namespace vexa::task {

namespace {

// An added task is shown before its transfer may start.
constexpr auto kAddedTaskPause = std::chrono::milliseconds(250);
// Marks a file whose download is unfinished. OnDownloaded takes it off, and
// PauseUnfinishedTransfer uses it to tell a download from an install.
constexpr wchar_t kDownloadSuffix[] = L".temp";

// Serializes Load and Shutdown, so two threads cannot both create the manager or both free it. A
// static inside a function is built on first use, whichever thread comes first.
std::mutex& LifetimeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The answer when the links supply no test of their own. A missing bridge or session counts as not
// connected.
bool DeviceLibrarySaysConnected() {
    IConnectionManager* bridge = korGetBridge();
    if (bridge == nullptr)
        return false;
    TSession* session = bridge->GetSession();
    return session != nullptr && session->IsConnected();
}

// Compares addresses without reading the task, so it can be asked about a pointer that is in no
// list. The caller holds taskLock_ for as long as it uses the iterator.
TaskList::iterator Find(TaskList& list, const TaskBase* task) {
    return std::find_if(list.begin(), list.end(), [task](const std::unique_ptr<TaskBase>& item) {
        return item.get() == task;
    });
}

// A state number that is not known falls to the default and cannot be deleted. Callers add one
// condition of their own: a task waiting to install is refused while the phone is connected.
bool IsDeletableState(int state) {
    switch (state) {
        case TASK_STATE_WAIT_DOWNLOAD:
        case TASK_STATE_WAIT_INSTALL:
        case TASK_STATE_COMPLETE:
        case TASK_STATE_DOWNLOAD_PAUSED:
        case TASK_STATE_INSTALL_PAUSED:
        case TASK_STATE_ERROR:
            return true;
        default:
            return false;
    }
}

// Drops every task of the list for which keep is false.
template <typename Keep>
void DropTasks(TaskList& list, Keep keep) {
    list.remove_if([&keep](const std::unique_ptr<TaskBase>& task) { return !keep(*task); });
}

bool HasDownloadSuffix(const std::wstring& path) {
    const std::size_t suffix = std::char_traits<wchar_t>::length(kDownloadSuffix);
    // The path must be longer than the suffix, so taking the suffix off never leaves an empty
    // path: "a.apk.temp" passes, ".temp" alone does not.
    return path.size() > suffix && path.compare(path.size() - suffix, suffix, kDownloadSuffix) == 0;
}

// A task read back in the middle of a transfer (its transfer did not stop in time when the
// program ended) or in a state this program does not know waits paused, to be resumed or
// deleted: a download paused while its file is unfinished, else an install paused.
void PauseUnfinishedTransfer(TaskBase& task) {
    // The states a task can be deleted in are those where no transfer of it runs.
    if (IsDeletableState(task.GetState()))
        return;
    switch (task.GetState()) {
        case TASK_STATE_DOWNLOADING:
            task.WriteState(TASK_STATE_DOWNLOAD_PAUSED);
            return;
        case TASK_STATE_INSTALLING:
            task.WriteState(TASK_STATE_INSTALL_PAUSED);
            return;
        default:
            task.WriteState(!task.internetUri.empty() && HasDownloadSuffix(task.localFile)
                                ? TASK_STATE_DOWNLOAD_PAUSED
                                : TASK_STATE_INSTALL_PAUSED);
            return;
    }
}

bool PackageStillParses(TaskBase& task) {
    auto* package = dynamic_cast<TaskPackage*>(&task);
    // A null cast means another type of task, which passes without a look at its file.
    return package == nullptr || package->LoadApkInfo();
}

}  // namespace

std::atomic<TaskManager*> TaskManager::instance_{nullptr};

// Missing links are filled in before the pools are made, because the pools' callbacks use
// links_.transfer through this object. For the same reason the pools must have ended before the
// manager is freed.
TaskManager::TaskManager(Links links) : links_(std::move(links)) {
    if (!links_.transfer)
        links_.transfer = OwnTransfer();
    if (!links_.phone)
        links_.phone = NoTaskPhone();
    pools_ = std::make_unique<TaskWorkerPools>([this](TaskBase* task) { RunDownload(task); },
                                               [this](TaskBase* task) { RunInstall(task); });
}

TaskManager::~TaskManager() = default;

void TaskManager::Load() {
    Load(Links{});
}

void TaskManager::Load(Links links) {
    std::lock_guard<std::mutex> lifetime(LifetimeMutex());
    // A second Load changes nothing, and the links given to it are dropped.
    if (Instance() != nullptr)
        return;
    auto* manager = new TaskManager(std::move(links));
    manager->ReadTaskList();
    // Stored last, so no other thread can reach the manager while its lists are still being read;
    // ReadTaskList takes no lock for that reason.
    instance_.store(manager, std::memory_order_release);
}

void TaskManager::ReadTaskList() {
    // The result is not needed: after a damaged file the tasks read before the fault are used.
    LoadTaskListFile(platform::ProgramFile(kTaskListFileName), doingList_, completeList_);
    for (auto& task : doingList_)
        PauseUnfinishedTransfer(*task);
    // Runs after the pausing above. A task saved as installing is install-paused by now and is
    // dropped if its file is gone; one saved as downloading is download-paused and stays even
    // without a file, since it can be fetched again.
    DropTasks(doingList_, [](TaskBase& task) {
        const int state = task.GetState();
        if (state != TASK_STATE_WAIT_INSTALL && state != TASK_STATE_INSTALLING &&
            state != TASK_STATE_INSTALL_PAUSED)
            return true;
        // A package has to parse, not merely exist.
        if (task.GetType() == TASK_TYPE_PACKAGE)
            return PackageStillParses(task);
        return TaskFileExists(task.localFile);
    });
    // Of the finished tasks only packages are tested; the others stay whether or not their file
    // exists.
    DropTasks(completeList_, PackageStillParses);
}

// The order matters: observers go first so that they hear nothing of the stopping, then the tasks
// are stopped, the pools ended, the lists saved, and only then is the instance withdrawn and
// freed.
void TaskManager::Shutdown() {
    std::lock_guard<std::mutex> lifetime(LifetimeMutex());
    TaskManager* manager = Instance();
    if (manager == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(manager->observerLock_);
        manager->observers_.clear();
    }
    {
        // Released before the pools are ended: a worker takes this lock in RunDownload, RunInstall
        // and CompleteTask, and waiting for it with the lock held could block both sides.
        std::lock_guard<std::recursive_mutex> lock(manager->taskLock_);
        for (auto& task : manager->doingList_)
            task->Stop();
    }
    const bool poolsEnded = manager->pools_->Shutdown();
    // Saved after the pools have had their chance to end, so that the file gets the states in
    // which the transfers stopped.
    manager->SaveTaskList();
    instance_.store(nullptr, std::memory_order_release);
    if (!poolsEnded) {
        // A transfer that ignored its stop request still uses its task: the tasks and the
        // pools are left to the ending process rather than freed under it.
        LOG_Error("[TaskManager] a transfer did not stop; the task list was saved.%s:%d", __FILE__,
                  __LINE__);
        return;
    }
    delete manager;
}

void TaskManager::SaveTaskList() {
    // Held through the write, so no task can be added or moved between the two lists meanwhile.
    // Deleted tasks are not written.
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    if (!WriteTaskListFile(platform::ProgramFile(kTaskListFileName), doingList_, completeList_)) {
        LOG_Error("[TaskManager] the task list could not be saved.%s:%d", __FILE__, __LINE__);
    }
}

bool TaskManager::IsPhoneConnected() const {
    return links_.isPhoneConnected ? links_.isPhoneConnected() : DeviceLibrarySaysConnected();
}

// Takes ownership of the task. It ends up in the running list, or is freed on return when it is a
// repeat or has neither an address nor a file.
void TaskManager::AddTask(std::unique_ptr<TaskBase> task) {
    if (!task)
        return;
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    if (!task->internetUri.empty()) {
        // A download with the name of a listed one, ignoring case, counts as the same: the listed
        // task is resumed and no TASK_ADDED is raised. Installs from a local file are not
        // compared.
        for (auto& existing : doingList_) {
            if (text::EqualsIgnoringCase(existing->name, task->name) &&
                existing->GetState() != TASK_STATE_COMPLETE) {
                ResumeTask(existing.get());
                return;  // the new record goes
            }
        }
        // A file left at the target path is removed so that the new download does not meet it.
        if (TaskFileExists(task->localFile))
            ::unlink(text::WideToUtf8(task->localFile).c_str());
    } else if (task->localFile.empty()) {
        return;
    }
    // Taken before the move below, after which the owning pointer is null.
    TaskBase* added = task.get();
    const bool download = !added->internetUri.empty();
    doingList_.push_back(std::move(task));
    // Observers hear of the task before it is queued, so no transfer event for it can come first.
    Notify(TASK_ADDED, added);
    std::this_thread::sleep_for(kAddedTaskPause);
    if (download)
        pools_->QueueDownload(added);
    else
        pools_->QueueInstall(added);
}

// Chooses the pool and the event from the task's state, then acts on them once the task's lock is
// released. A task that is already waiting is queued without an event, since its state does not
// change; states not named here are left alone.
void TaskManager::ResumeTask(TaskBase* task) {
    enum class Pool { kNone, kDownload, kInstall };
    Pool pool = Pool::kNone;
    int event = 0;
    // The phone is asked before the task's lock is taken, which is innermost.
    const bool connected = IsPhoneConnected();
    {
        // The state is tested and changed under one lock, so no other holder of it can change the
        // state in between.
        std::lock_guard<std::mutex> lock(task->taskLock_);
        const int state = task->taskState_;
        // A failed task goes back to the stage that failed: a download error downloads again, an
        // upload or install error only installs again.
        const bool downloadFailed =
            state == TASK_STATE_ERROR && task->taskError == TASK_ERROR_DOWNLOAD;
        const bool pushFailed =
            state == TASK_STATE_ERROR &&
            (task->taskError == TASK_ERROR_UPLOAD || task->taskError == TASK_ERROR_INSTALL);
        if (state == TASK_STATE_WAIT_DOWNLOAD) {
            pool = Pool::kDownload;
        } else if (state == TASK_STATE_DOWNLOAD_PAUSED) {
            task->taskState_ = TASK_STATE_WAIT_DOWNLOAD;
            event = TASK_RESUMED;
            pool = Pool::kDownload;
        } else if (downloadFailed) {
            task->taskState_ = TASK_STATE_WAIT_DOWNLOAD;
            event = DOWNLOAD_STARTED;
            pool = Pool::kDownload;
        } else if (!connected) {
            // Everything below needs the phone.
        } else if (state == TASK_STATE_WAIT_INSTALL) {
            pool = Pool::kInstall;
        } else if (state == TASK_STATE_INSTALL_PAUSED) {
            task->taskState_ = TASK_STATE_WAIT_INSTALL;
            event = TASK_RESUMED;
            pool = Pool::kInstall;
        } else if (pushFailed) {
            task->taskState_ = TASK_STATE_WAIT_INSTALL;
            event = INSTALL_STARTED;
            pool = Pool::kInstall;
        }
    }
    if (event != 0)
        Notify(event, task);
    if (pool == Pool::kDownload)
        pools_->QueueDownload(task);
    else if (pool == Pool::kInstall)
        pools_->QueueInstall(task);
}

bool TaskManager::IsListed(TaskBase* task) {
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    return Find(doingList_, task) != doingList_.end() ||
           Find(completeList_, task) != completeList_.end();
}

bool TaskManager::MoveToDeleted(TaskBase* task) {
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    for (TaskList* list : {&doingList_, &completeList_}) {
        const auto at = Find(*list, task);
        if (at != list->end()) {
            // Set under taskLock_, which RunDownload and RunInstall also take to read it, so a
            // worker that comes later sees it.
            task->deleted_ = true;
            // Splicing relinks the list node without copying or freeing the task, so pointers to
            // it stay valid.
            deletedList_.splice(deletedList_.end(), *list, at);
            return true;
        }
    }
    return false;
}

void TaskManager::DeleteTask(TaskBase* task) {
    // A task already deleted (or never added) is in neither list: nothing is raised.
    if (task == nullptr || !IsListed(task))
        return;
    int state = task->GetState();
    // Once asked to stop, a running download is judged as a waiting one and can be deleted. Only
    // the local copy of the state changes here.
    if (state == TASK_STATE_DOWNLOADING) {
        task->Stop();
        state = TASK_STATE_WAIT_DOWNLOAD;
    }
    // With the phone connected, a worker may start on a waiting install at any moment, so deleting
    // is refused; without a phone the same task can be deleted. A running install is refused
    // either way.
    if ((state == TASK_STATE_WAIT_INSTALL && IsPhoneConnected()) || !IsDeletableState(state)) {
        RefuseDelete(task);
        return;
    }
    // The lists were not locked since the first test, so another thread may have deleted the task.
    // The move then fails and TASK_DELETED is not raised twice.
    if (MoveToDeleted(task))
        Notify(TASK_DELETED, task);
}

void TaskManager::RefuseDelete(TaskBase* task) {
    // A refused task stays but is no longer ticked: a later delete of the ticked tasks never
    // takes it (or its file) unless the user ticks it again.
    task->selected.store(false);
    Notify(DELETE_REFUSED, task);
}

// Applies the rule of DeleteTask to the ticked tasks of the list being shown. The phone is asked
// once, before the lock, and that answer holds for the whole pass.
void TaskManager::DeleteSelected() {
    const bool connected = IsPhoneConnected();
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    TaskList& list = category_.load() == TASK_CATEGORY_FINISHED ? completeList_ : doingList_;
    for (auto at = list.begin(); at != list.end();) {
        TaskBase* task = at->get();
        // Taken before the splice: afterwards the iterator belongs to the deleted list, and
        // stepping on from it would leave this one.
        const auto next = std::next(at);
        if (task->selected.load()) {
            int state = task->GetState();
            if (state == TASK_STATE_DOWNLOADING) {
                task->Stop();
                state = TASK_STATE_WAIT_DOWNLOAD;
            }
            if ((state == TASK_STATE_WAIT_INSTALL && connected) || !IsDeletableState(state)) {
                RefuseDelete(task);
            } else {
                task->deleted_ = true;
                deletedList_.splice(deletedList_.end(), list, at);
                Notify(TASK_DELETED, task);
            }
        }
        at = next;
    }
}

void TaskManager::SetSelection(bool selected) {
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    TaskList& list = category_.load() == TASK_CATEGORY_FINISHED ? completeList_ : doingList_;
    for (auto& task : list) {
        // The exchange returns the old value, so only tasks whose tick really changes raise an
        // event.
        if (task->selected.exchange(selected) != selected)
            Notify(SELECTION_CHANGED, task.get());
    }
}

void TaskManager::SetCategory(int category) {
    if (category_.exchange(category) != category)
        Notify(CATEGORY_CHANGED, nullptr);
}

void TaskManager::OnDownloaded(TaskBase* task) {
    task->WriteState(TASK_STATE_WAIT_INSTALL);
    const std::wstring& downloaded = task->localFile;
    if (HasDownloadSuffix(downloaded)) {
        const std::size_t suffix = std::char_traits<wchar_t>::length(kDownloadSuffix);
        // For example, "a.apk.temp" is to become "a.apk".
        const std::wstring target = downloaded.substr(0, downloaded.size() - suffix);
        // The task names the file actually written: the final path, or the free name chosen
        // beside an older file of that name; the old path when the move failed.
        if (std::optional<std::wstring> written = MoveToUniqueName(downloaded, target))
            task->localFile = *written;
    }
    // Without a phone the task stays in the waiting state until ResumeTask is called with one
    // connected.
    if (IsPhoneConnected())
        pools_->QueueInstall(task);
    Notify(DOWNLOADED, task);
}

// The state and the move share one lock, so no other holder of it finds a completed task still
// among the running ones. The event follows once this lock is released.
void TaskManager::CompleteTask(TaskBase* task) {
    bool moved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(taskLock_);
        task->SetState(TASK_STATE_COMPLETE);
        const auto at = Find(doingList_, task);
        // A task deleted meanwhile stays with the deleted tasks.
        if (at != doingList_.end()) {
            // A tick set in the running list must not carry over, or DeleteSelected on the
            // finished list would take the task.
            task->selected.store(false);
            completeList_.splice(completeList_.end(), doingList_, at);
            moved = true;
        }
    }
    if (moved)
        Notify(TASK_COMPLETED, task);
}

void TaskManager::RunDownload(TaskBase* task) {
    {
        std::lock_guard<std::recursive_mutex> lock(taskLock_);
        // Deleting does not take a task out of the pool's queue, so it can still arrive here and
        // is passed over.
        if (task->deleted_)
            return;
    }
    // Runs without the lock, since a transfer may take long and the lists must stay usable. A task
    // deleted meanwhile is still alive in the deleted list.
    links_.transfer->Download(*task);
}

void TaskManager::RunInstall(TaskBase* task) {
    {
        std::lock_guard<std::recursive_mutex> lock(taskLock_);
        if (task->deleted_)
            return;
    }
    links_.transfer->Install(*task);
}

void TaskManager::Notify(int event, TaskBase* task) {
    // Held during the calls, so once RemoveObserver returns on another thread, no call to that
    // observer is still running.
    std::lock_guard<std::recursive_mutex> lock(observerLock_);
    for (ITaskObserver* observer : observers_)
        observer->OnTaskEvent(event, task);
}

void TaskManager::NotifyListLoaded() {
    std::lock_guard<std::recursive_mutex> lock(observerLock_);
    for (ITaskObserver* observer : observers_)
        observer->OnTaskListLoaded(LIST_LOADED, this);
}

// Observers are not owned and must be removed before they go away. One added twice hears each
// event twice and needs two removals.
void TaskManager::AddObserver(ITaskObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerLock_);
    observers_.push_back(observer);
}

void TaskManager::RemoveObserver(ITaskObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerLock_);
    const auto at = std::find(observers_.begin(), observers_.end(), observer);
    if (at != observers_.end())
        observers_.erase(at);
}

// Appends to the vector and returns its full size: with two entries already in it and three
// running tasks the result is 5. Pass an empty vector to get the number of running tasks.
int TaskManager::GetDoingTasks(std::vector<TaskBase*>& out) {
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    for (auto& task : doingList_)
        out.push_back(task.get());
    return static_cast<int>(out.size());
}

// Appends in the same way, so one vector can collect both lists.
int TaskManager::GetCompleteTasks(std::vector<TaskBase*>& out) {
    std::lock_guard<std::recursive_mutex> lock(taskLock_);
    for (auto& task : completeList_)
        out.push_back(task.get());
    return static_cast<int>(out.size());
}

}  // namespace vexa::task
