/*
 * Answers questions about the phone by running a small lambda on objects the current session hands
 * out. Control goes through one funnel: AskFileSystem and AskAppSystem wrap the query's lambda and
 * pass it to AskCurrentSession, which opens the guarded operation, finds the session and runs it.
 * The fallback comes back from whichever level is refused or finds its object missing. The guard
 * ends when the query returns, so a returned pointer is no longer covered by it.
 */
#include "app/ui/phone_session_queries.h"

#include "app/ui/device_operation_guard.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/device_info_system.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

// Runs ask(session) on the current session inside a guarded operation of the caller's file
// and line; the fallback when the guard refuses or there is no session.
template <class Result, class Ask>
Result AskCurrentSession(const char* file, int line, Result fallback, Ask&& ask) {
    // Has to be a named local: it lasts until the return, so ask runs and its result is formed
    // while the operation still stands.
    DeviceOperationScope operation(file, line);
    if (!operation) {
        return fallback;
    }
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? ask(*session) : fallback;
}

// ask(file system) of the current session, as AskCurrentSession.
template <class Result, class Ask>
Result AskFileSystem(const char* file, int line, Result fallback, Ask&& ask) {
    // The session is passed on beside the file system because a query may also need its connection
    // state.
    return AskCurrentSession(file, line, fallback, [&](vexa::TSession& session) {
        vexa::TFileSystem* files = session.GetFileSystem();
        return files ? ask(session, *files) : fallback;
    });
}

// ask(app system) of the current session, as AskCurrentSession.
template <class Result, class Ask>
Result AskAppSystem(const char* file, int line, Result fallback, Ask&& ask) {
    return AskCurrentSession(file, line, fallback, [&](vexa::TSession& session) {
        vexa::TAppakgSystem* apps = session.GetAppakgSystem();
        return apps ? ask(*apps) : fallback;
    });
}

}  // namespace

bool IsDeviceConnected() {
    // __FILE__ and __LINE__ are written in each query, not in the helpers, so the guard is told
    // which query runs.
    return AskCurrentSession(__FILE__, __LINE__, false,
                             [](vexa::TSession& session) { return session.IsConnected(); });
}

vexa::TMediaMsgSystem* GetMmsSystem() {
    // The cast makes Result the pointer type; a bare nullptr would make it std::nullptr_t, to
    // which the lambda's pointer does not convert.
    return AskCurrentSession(__FILE__, __LINE__, static_cast<vexa::TMediaMsgSystem*>(nullptr),
                             [](vexa::TSession& session) { return session.GetMediaMsgSystem(); });
}

int IsServiceMajorVersionAboveOne(bool& aboveOne) {
    return AskCurrentSession(__FILE__, __LINE__, 0, [&](vexa::TSession& session) {
        vexa::TDeviceInfoSystem* info = session.GetDeviceInfoSystem();
        if (!info) {
            return 0;
        }
        int major = 0;
        int minor = 0;
        // The answer is 1 whether or not the version could be read, so a caller has to preset
        // aboveOne. Version 2.0 sets it to true, 1.9 to false.
        if (session.IsConnected() && info->GetServiceVersion(&major, &minor)) {
            aboveOne = major > 1;
        }
        return 1;
    });
}

int GetStorageMountState(bool& phoneStorageMounted, bool& sdCardMounted) {
    return AskFileSystem(__FILE__, __LINE__, 0, [&](vexa::TSession&, vexa::TFileSystem& files) {
        phoneStorageMounted = files.IsPhoneStorageMounted();
        sdCardMounted = files.IsSdCardMounted();
        return 1;
    });
}

int IsSdCardMounted(bool& mounted) {
    return AskFileSystem(__FILE__, __LINE__, 0, [&](vexa::TSession&, vexa::TFileSystem& files) {
        mounted = files.IsSdCardMounted();
        return 1;
    });
}

bool GetStorageRoots(std::wstring& phoneStorageRoot, std::wstring& sdCardRoot) {
    return AskFileSystem(__FILE__, __LINE__, false, [&](vexa::TSession&, vexa::TFileSystem& files) {
        const wchar_t* phone = files.GetPhoneStoragePath();
        const wchar_t* sdCard = files.GetSdCardPath();
        // The condition groups as (mounted && phone) ? phone : L"", so a null path is not assigned
        // to the string.
        phoneStorageRoot = files.IsPhoneStorageMounted() && phone ? phone : L"";
        sdCardRoot = files.IsSdCardMounted() && sdCard ? sdCard : L"";
        return true;
    });
}

std::int64_t GetPhoneStorageFreeSpace() {
    // The typed zero makes Result 64 bits wide; a plain 0 would make it int and cut off large
    // sizes.
    return AskFileSystem(__FILE__, __LINE__, std::int64_t{0},
                         [](vexa::TSession& session, vexa::TFileSystem& files) -> std::int64_t {
                             // The order counts: the refresh is tried after both tests pass, and
                             // the free size is read after the refresh has succeeded. A full
                             // storage and a failed refresh both give 0.
                             return session.IsConnected() && files.IsPhoneStorageMounted() &&
                                            files.RefreshPhoneStorage()
                                        ? files.GetPhoneStorageFree()
                                        : 0;
                         });
}

std::int64_t GetSdCardFreeSpace() {
    return AskFileSystem(
        __FILE__, __LINE__, std::int64_t{0},
        [](vexa::TSession&, vexa::TFileSystem& files) -> std::int64_t {
            return files.IsSdCardMounted() && files.RefreshSdCard() ? files.GetSdCardFree() : 0;
        });
}

std::int64_t GetPhoneDataFreeSpace() {
    return AskFileSystem(__FILE__, __LINE__, std::int64_t{0},
                         [](vexa::TSession&, vexa::TFileSystem& files) -> std::int64_t {
                             return files.RefreshDataPartition() ? files.GetDataPartitionFree() : 0;
                         });
}

vexa::Appakg* FindInstalledApp(const std::wstring& package) {
    return AskAppSystem(__FILE__, __LINE__, static_cast<vexa::Appakg*>(nullptr),
                        [&](vexa::TAppakgSystem& apps) -> vexa::Appakg* {
                            for (int i = 0; i < apps.GetCount(); ++i) {
                                vexa::Appakg* app = apps.GetAt(i);
                                // An entry without a package name is passed over before the
                                // comparison, which needs a valid text. The match is
                                // case-sensitive.
                                if (app && app->GetPackage() && package == app->GetPackage()) {
                                    return app;
                                }
                            }
                            return nullptr;
                        });
}

int CountUserApps() {
    return AskAppSystem(__FILE__, __LINE__, 0, [](vexa::TAppakgSystem& apps) {
        int count = 0;
        for (int i = 0; i < apps.GetCount(); ++i) {
            const vexa::Appakg* app = apps.GetAt(i);
            // The conditional covers the whole && expression, so a null entry adds 0.
            count += app && app->GetType() == vexa::Appakg::kUser ? 1 : 0;
        }
        return count;
    });
}
