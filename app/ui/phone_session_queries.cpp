#include "app/ui/phone_session_queries.h"

#include "app/ui/device_operation_guard.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

// Runs ask(session) on the current session inside a guarded operation of the caller's file
// and line; the fallback when the guard refuses or there is no session.
template <class Result, class Ask>
Result AskCurrentSession(const char* file, int line, Result fallback, Ask&& ask) {
    DeviceOperationScope operation(file, line);
    if (!operation) {
        return fallback;
    }
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? ask(*session) : fallback;
}

}  // namespace

bool IsDeviceConnected() {
    return AskCurrentSession(__FILE__, __LINE__, false,
                             [](vexa::TSession& session) { return session.IsConnected(); });
}

vexa::TMediaMsgSystem* GetMmsSystem() {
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
        if (session.IsConnected() && info->GetServiceVersion(&major, &minor)) {
            aboveOne = major > 1;
        }
        return 1;
    });
}
