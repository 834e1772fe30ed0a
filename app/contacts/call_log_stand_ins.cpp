/*
 * Passes each request to one shared handler; without one, Run() returns 1 and creates nothing.
 */
#include "app/contacts/call_log_stand_ins.h"

#include "outside/jotter/jotter.h"

QuickAddContactStandIn::Handler& QuickAddContactStandIn::Current() {
    static Handler handler;
    return handler;
}

// `created` must not be null; `parent` and `fixedNumber` are ignored.
int QuickAddContactStandIn::Run(const std::wstring& number, CWnd*, bool, vexa::Contact** created) {
    *created = nullptr;
    if (!Current()) {
        LOG_Info("[QuickAddContactStandIn] no dialog to add %ls yet.%s:%d", number.c_str(),
                 __FILE__, __LINE__);
        return 1;
    }
    return Current()(number, created);
}
