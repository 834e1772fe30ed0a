/*
 * Implements the C interface of the engine around a single process-wide state. LSYNC_Init resets
 * that state and finds the contacts folder, the setters and append functions fill it, and
 * LSYNC_Synchronize hands it to merrow::RunSync. Every entry point goes through Guarded, which
 * takes the lock and turns exceptions into a failure value.
 */
#include "outside/merrow/merrow.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "outside/merrow/sync_engine.h"
#include "outside/pimstore/pim_folder_store.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace {

// All that one run needs. The unique_ptr lists own the records, so assigning a fresh Engine frees
// them and clears parameters and callbacks together.
struct Engine {
    bool running = false;
    std::string folder;
    merrow::SyncParameters parameters;
    std::vector<std::unique_ptr<TSyncPhoneBook>> phoneMemory;
    std::vector<std::unique_ptr<TSyncPhoneBook>> toPc;
    merrow::SyncCallbacks callbacks;
};

std::mutex& EngineLock() {
    static std::mutex lock;
    return lock;
}

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// The setting counts only if the call reports success and the path is not empty; otherwise the
// default folder is used.
std::string ContactsFolder() {
    wchar_t buffer[4096] = {};
    if (QLM_GetPimContactsPath(buffer, 4096) != 0 && buffer[0] != L'\0') {
        return vexa::text::WideToUtf8(buffer);
    }
    return vexa::pim::DefaultPimFolder("contacts");
}

// Exceptions must not leave the C functions, hence noexcept and the catch of everything. The lock
// is held for the whole action, including a complete sync run, so callbacks must not call back
// into these functions: the mutex is not recursive.
template <typename Action>
auto Guarded(Action action, decltype(action()) failure) noexcept {
    try {
        std::lock_guard<std::mutex> hold(EngineLock());
        return action();
    } catch (...) {
        return failure;
    }
}

}  // namespace

int LSYNC_Init() {
    return Guarded(
        [] {
            Engine& engine = TheEngine();
            // Drops whatever was set before, so parameters, records and callbacks have to be given
            // after LSYNC_Init.
            engine = Engine{};
            engine.folder = ContactsFolder();
            engine.running = true;
            return 1;
        },
        0);
}

int LSYNC_IsOutlookSupport() {
    return Guarded(
        [] {
            Engine& engine = TheEngine();
            // Also answers before LSYNC_Init, by looking up the folder itself.
            const std::string folder = engine.running ? engine.folder : ContactsFolder();
            return vexa::pim::PimFolderStore(folder, "vcf").EnsureFolder() ? 1 : 0;
        },
        0);
}

void LSYNC_SetSyncParameter(int syncApp, int syncBase, int syncMode) {
    Guarded(
        [&] {
            merrow::SyncParameters& parameters = TheEngine().parameters;
            parameters.app = syncApp;
            parameters.base = syncBase;
            parameters.mode = syncMode;
            // The value is unused; Guarded needs a result type other than void for its failure
            // parameter.
            return 0;
        },
        0);
}

void LSYNC_SetPhoneIdentity(const wchar_t* phone) {
    Guarded(
        [&] {
            TheEngine().parameters.phone = phone != nullptr ? vexa::text::WideToUtf8(phone) : "";
            return 0;
        },
        0);
}

void LSYNC_AppendMobileContact(TSyncPhoneBook* record) {
    Guarded(
        [&] {
            if (record != nullptr) {
                // Takes ownership: the caller must not free the record or append it a second time,
                // as each list entry deletes its record.
                TheEngine().phoneMemory.emplace_back(record);
            }
            return 0;
        },
        0);
}

void LSYNC_AppendSingleMobileContact(TSyncPhoneBook* record) {
    Guarded(
        [&] {
            if (record != nullptr) {
                TheEngine().toPc.emplace_back(record);
            }
            return 0;
        },
        0);
}

void LSYNC_SetMobileCreation(SyncContactCallback callback) {
    Guarded(
        [&] {
            TheEngine().callbacks.create = std::move(callback);
            return 0;
        },
        0);
}

void LSYNC_SetMobileUpdation(SyncContactCallback callback) {
    Guarded(
        [&] {
            TheEngine().callbacks.update = std::move(callback);
            return 0;
        },
        0);
}

void LSNC_ReturnPbCount(SyncCountCallback callback) {
    Guarded(
        [&] {
            TheEngine().callbacks.count = std::move(callback);
            return 0;
        },
        0);
}

int LSYNC_Synchronize() {
    return Guarded(
        [] {
            Engine& engine = TheEngine();
            // Without LSYNC_Init, or after LSYNC_DeInit, there is no folder to work on, so the
            // call reports failure.
            if (!engine.running) {
                return 0;
            }
            return merrow::RunSync(engine.folder, engine.parameters, engine.phoneMemory,
                                   engine.toPc, engine.callbacks)
                       ? 1
                       : 0;
        },
        0);
}

void LSYNC_DeInit() {
    Guarded(
        [] {
            TheEngine() = Engine{};
            return 0;
        },
        0);
}
