/*
 * Turns action parameters into changes of the shared TaskManager. The adding handlers pick a
 * factory by task type, fill it with address, name and local file, and let AddCreatedTask pass the
 * result on; the store variants first ask the store library for the name and address. Where a file
 * name is built here, DownloadPath must accept it in full before the temporary suffix is added.
 * The other handlers pass task pointers, a category or a plain notice to the manager. Null
 * parameters, an unknown type or a refused name end a handler silently, so whoever posted the
 * action learns nothing of it.
 */
#include "app/apps/task/actions/task_action_handlers.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_manager.h"
#include "app/ui/action_params.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "store/tivola.h"

namespace {

using vexa::task::CreateTaskFactory;
using vexa::task::ITaskFactory;
using vexa::task::TaskManager;

constexpr wchar_t kDownloadSuffix[] = L".temp";
constexpr auto kListLoadPause = std::chrono::milliseconds(200);

// Turns a missing entry into an empty string; building a std::wstring straight from the null
// pointer would be undefined behaviour.
std::wstring Text(const ActionParams& params, const char* name) {
    const wchar_t* text = params.GetString(name);
    return text != nullptr ? text : L"";
}

// The download folder's path for a file named from outside: one plain name in the folder
// ("\" or "/" at the folder's end are the folder's own), nothing when the name is none.
std::optional<std::wstring> DownloadPath(std::wstring folder, const std::wstring& fileName) {
    // "D:\apps\" becomes "D:\apps". A folder made only of separators ends up empty and is refused
    // below.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    const std::optional<std::wstring> name = vexa::platform::LocalNameFromOutside(fileName);
    // A name that the helper had to change is refused, not used in its changed form:
    // "../../outside.apk" yields nothing rather than a file under some other name.
    if (folder.empty() || !name || *name != fileName)
        return std::nullopt;
    return vexa::platform::JoinUnder(folder, *name);
}

void AddCreatedTask(ITaskFactory& factory) {
    TaskManager* manager = TaskManager::Instance();
    std::unique_ptr<vexa::task::TaskBase> task = factory.CreateTask();
    // The factory may return no task, for example when the address is missing. If there is no
    // manager, the unique_ptr frees the task on return.
    if (manager != nullptr && task)
        manager->AddTask(std::move(task));
}

struct FolderAndExtension {
    // Fills the string with the folder for this kind of file.
    int (*folder)(std::wstring&);
    // Null means that "task_ext" is not an extension but the complete file name, as for firmware.
    const wchar_t* extension;  // when "task_ext" is empty
};

// Types are compared exactly. One without an entry here, such as "ebook", cannot be added as a
// network task even if a factory exists for it.
std::optional<FolderAndExtension> NetworkDownloadFolder(const std::wstring& type) {
    if (type == L"package")
        return FolderAndExtension{QLM_GetAppDownloadPath, L"apk"};
    if (type == L"wallpaper")
        return FolderAndExtension{QLM_GetWallpaperDownloadPath, L"jpg"};
    if (type == L"theme")
        return FolderAndExtension{QLM_GetThemeDownloadPath, L"theme"};
    if (type == L"firmware")
        return FolderAndExtension{QLM_GetFirmwareDownloadPath, nullptr};
    return std::nullopt;
}

}  // namespace

void TaskAddHandler::Execute(const ActionParams* params) {
    if (params == nullptr)
        return;
    std::unique_ptr<ITaskFactory> factory = CreateTaskFactory(params->GetString("task_type"));
    if (!factory)
        return;
    factory->SetInternetUri(params->GetString("internet_uri"));
    factory->SetName(params->GetString("task_name"));
    std::wstring localFile = Text(*params, "local_file");
    // The presence of the entry decides, not its content. An upgrade of "notes.apk" is written to
    // "notes.apk.temp"; without the entry the local file is used as given.
    if (const wchar_t* upgraded = params->GetString("upgrade_package")) {
        factory->SetUpgradePackage(upgraded);
        localFile += kDownloadSuffix;
    }
    factory->SetLocalFile(localFile.c_str());
    AddCreatedTask(*factory);
}

void NetworkTaskAddHandler::Execute(const ActionParams* params) {
    if (params == nullptr)
        return;
    const std::wstring type = Text(*params, "task_type");
    std::unique_ptr<ITaskFactory> factory = CreateTaskFactory(type.c_str());
    const std::optional<FolderAndExtension> kind = NetworkDownloadFolder(type);
    if (!factory || !kind)
        return;
    std::wstring folder;
    // The result is not checked here: if the folder stays empty, DownloadPath refuses it and no
    // task is added.
    kind->folder(folder);
    const std::wstring name = Text(*params, "task_name");
    const std::wstring extension = Text(*params, "task_ext");
    // Package "notes" with no "task_ext" gives "notes.apk", and with "zip" gives "notes.zip".
    // Firmware with "Z1.zip" gives just "Z1.zip", its task name being used for display only; an
    // empty "task_ext" leaves an empty name, which is refused.
    const std::wstring fileName =
        kind->extension == nullptr
            ? extension
            : name + L"." + (extension.empty() ? std::wstring(kind->extension) : extension);
    const std::optional<std::wstring> path = DownloadPath(folder, fileName);
    if (!path)
        return;
    factory->SetInternetUri(params->GetString("internet_uri"));
    factory->SetName(name.c_str());
    // The suffix comes after the check, so the name that was checked is the final one, with
    // ".temp" marking the download.
    factory->SetLocalFile((*path + kDownloadSuffix).c_str());
    factory->SetSize(static_cast<std::uint32_t>(params->GetInt("file_size")));
    AddCreatedTask(*factory);
}

void TivolaTaskAddHandler::Execute(const ActionParams* params) {
    if (params == nullptr)
        return;
    char address[1024] = {};
    char name[256] = {};
    std::int64_t size = 0;
    // The lookup can succeed and still leave the name empty; that is refused too, or the file
    // would be called just ".apk".
    if (!tv_get_package_infomation(Text(*params, "tivola_uri").c_str(), address, sizeof address,
                                   name, sizeof name, &size) ||
        name[0] == '\0')
        return;
    std::wstring folder;
    if (!QLM_GetAppDownloadPath(folder))
        return;
    std::unique_ptr<ITaskFactory> factory = CreateTaskFactory(params->GetString("task_type"));
    if (!factory)
        return;
    const std::wstring wideName = vexa::text::AnsiToWide(name);
    // The extension is added before the check, so the file name is judged as a whole.
    const std::optional<std::wstring> path = DownloadPath(folder, wideName + L".apk");
    if (!path)
        return;
    factory->SetInternetUri(vexa::text::AnsiToWide(address).c_str());
    factory->SetName(wideName.c_str());
    factory->SetLocalFile((*path + kDownloadSuffix).c_str());
    // A negative size becomes 0; cast directly, -1 would turn into 18446744073709551615.
    factory->SetSize(static_cast<std::uint64_t>(size < 0 ? 0 : size));
    AddCreatedTask(*factory);
}

// Works like the store's app handler, but looks the theme up by number and sets no size, as the
// lookup returns none.
void TivolaThemeAddHandler::Execute(const ActionParams* params) {
    if (params == nullptr)
        return;
    char address[1024] = {};
    char name[256] = {};
    if (!tv_get_theme_info(params->GetInt("tivola_theme_id"), address, sizeof address, name,
                           sizeof name))
        return;
    std::wstring folder;
    if (!QLM_GetThemeDownloadPath(folder))
        return;
    std::unique_ptr<ITaskFactory> factory = CreateTaskFactory(params->GetString("task_type"));
    if (!factory)
        return;
    const std::wstring wideName = vexa::text::AnsiToWide(name);
    const std::optional<std::wstring> path = DownloadPath(folder, wideName + L".theme");
    if (!path)
        return;
    factory->SetInternetUri(vexa::text::AnsiToWide(address).c_str());
    factory->SetName(wideName.c_str());
    factory->SetLocalFile((*path + kDownloadSuffix).c_str());
    AddCreatedTask(*factory);
}

void TaskDeleteSingleHandler::Execute(const ActionParams* params) {
    TaskManager* manager = TaskManager::Instance();
    if (params == nullptr || manager == nullptr)
        return;
    // The pointer travels as a 64-bit number and is only converted back here, not dereferenced.
    manager->DeleteTask(reinterpret_cast<vexa::task::TaskBase*>(
        static_cast<std::intptr_t>(params->GetInt64("task"))));
}

void TaskDeleteSelectedHandler::Execute(const ActionParams*) {
    if (TaskManager* manager = TaskManager::Instance())
        manager->DeleteSelected();
}

void TaskDeleteFileHandler::Execute(const ActionParams* params) {
    if (params == nullptr)
        return;
    // Ownership is taken before the manager is checked, so the list is freed on the early return
    // as well. The tasks in it are not owned by the list.
    std::unique_ptr<TaskPointerList> tasks(reinterpret_cast<TaskPointerList*>(
        static_cast<std::intptr_t>(params->GetInt64("task_list"))));
    TaskManager* manager = TaskManager::Instance();
    if (!tasks || manager == nullptr)
        return;
    for (vexa::task::TaskBase* task : *tasks) {
        // A file that cannot be deleted does not keep its task.
        ::unlink(vexa::text::WideToUtf8(task->localFile).c_str());
        // Comes after the unlink because the path is read from the task; nothing here touches the
        // task once it has been handed over for deletion.
        manager->DeleteTask(task);
    }
}

void TaskDateLoadHandler::Execute(const ActionParams*) {
    // Blocks the thread that runs the handler for 200 ms before the observers are told.
    std::this_thread::sleep_for(kListLoadPause);
    if (TaskManager* manager = TaskManager::Instance())
        manager->NotifyListLoaded();
}

void CategoryChangeHandler::Execute(const ActionParams* params) {
    TaskManager* manager = TaskManager::Instance();
    if (params == nullptr || manager == nullptr)
        return;
    // The value is passed on unchecked; the manager decides whether it is a change.
    manager->SetCategory(params->GetInt("task_category"));
}

// The class name is the key under which a handler is created, so renaming a class also changes the
// string that finds it.
void RegisterTaskActionHandlers(ActionHandlerRegistry& registry) {
    REGISTER_ACTION_HANDLER(registry, TaskAddHandler);
    REGISTER_ACTION_HANDLER(registry, NetworkTaskAddHandler);
    REGISTER_ACTION_HANDLER(registry, TivolaTaskAddHandler);
    REGISTER_ACTION_HANDLER(registry, TivolaThemeAddHandler);
    REGISTER_ACTION_HANDLER(registry, TaskDeleteSingleHandler);
    REGISTER_ACTION_HANDLER(registry, TaskDeleteSelectedHandler);
    REGISTER_ACTION_HANDLER(registry, TaskDeleteFileHandler);
    REGISTER_ACTION_HANDLER(registry, TaskDateLoadHandler);
    REGISTER_ACTION_HANDLER(registry, CategoryChangeHandler);
}
