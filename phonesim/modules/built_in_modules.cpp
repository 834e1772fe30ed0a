/*
 * Fills one handler registry with the handlers of all the phone's modules by calling each module's
 * register function in turn. A new module needs both its include and a call here before this
 * function offers it.
 */
#include "phonesim/modules/built_in_modules.h"

#include "phonesim/modules/agent_module.h"
#include "phonesim/modules/app_module.h"
#include "phonesim/modules/backup_module.h"
#include "phonesim/modules/bookmark_module.h"
#include "phonesim/modules/calendar_module.h"
#include "phonesim/modules/call_log_module.h"
#include "phonesim/modules/capture_module.h"
#include "phonesim/modules/clock_module.h"
#include "phonesim/modules/contacts_module.h"
#include "phonesim/modules/file_module.h"
#include "phonesim/modules/groups_module.h"
#include "phonesim/modules/mms_module.h"
#include "phonesim/modules/photo_module.h"
#include "phonesim/modules/ping_module.h"
#include "phonesim/modules/ring_module.h"
#include "phonesim/modules/setting_module.h"
#include "phonesim/modules/sms_module.h"
#include "phonesim/modules/summary_module.h"
#include "phonesim/modules/system_module.h"
#include "phonesim/modules/theme_module.h"
#include "phonesim/modules/wallpaper_module.h"

namespace vexa::phonesim {

// Handlers are told apart by module constant as well as operation number: bookmarks and calendar
// both use 1, 2, 3 and 18.
void RegisterBuiltInModules(HandlerRegistry& handlers) {
    RegisterPingModule(handlers);
    RegisterSystemModule(handlers);
    // Without a second argument the default switches apply: 64 KiB pieces, no pauses, no silence
    // and no refusal. A test that wants other behaviour has to pass its own switches to
    // RegisterBackupModule.
    RegisterBackupModule(handlers);
    RegisterAgentModule(handlers);
    RegisterAppModule(handlers);
    RegisterContactsModule(handlers);
    RegisterGroupsModule(handlers);
    RegisterSmsModule(handlers);
    RegisterMmsModule(handlers);
    RegisterCallLogModule(handlers);
    RegisterCalendarModule(handlers);
    RegisterBookmarkModule(handlers);
    RegisterClockModule(handlers);
    RegisterSettingModule(handlers);
    RegisterSummaryModule(handlers);
    RegisterCaptureModule(handlers);
    RegisterFileModule(handlers);
    RegisterPhotoModule(handlers);
    RegisterThemeModule(handlers);
    RegisterWallpaperModule(handlers);
    RegisterRingModule(handlers);
}

}  // namespace vexa::phonesim
