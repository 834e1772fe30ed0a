#include "app/shell/startup_action_handlers.h"

#include "app/apps/task/actions/task_action_handlers.h"
#include "app/contacts/calendar/calendar_action_handlers.h"
#include "app/pictures/picture_actions.h"
#include "app/themes/theme_actions.h"
#include "app/ui/data_load_complete_handler.h"

// Each handler class joins with one line, REGISTER_ACTION_HANDLER(registry, ClassName),
// which registers it under exactly its class name. "ActionMap.xml" already maps every action
// to its class; an action whose class is not registered here is skipped when the map is read.
//
// Registered as their subsystems are built:
//   application shell: DataLoadCompleteHandler
//   pictures, wallpapers and themes: DeviceOnOrOfflineHandler, PictureAddAlbumHandler,
//     PictureAddHandler, PictureChangeAlbumHandler, PictureDeleteHandler,
//     PictureExcludeSelectHandler, PictureExportHandler, PictureMoveHandler,
//     PicturePreviewHandler, PictureRefreshHandler, PictureRenameHandler,
//     PictureSearchHandler, PictureSelectAllHandler, PictureSelectOneHandler,
//     PictureSetWallpaperHandler, ViewAndroidWallpaperHandler, ThemeDeleteHandler,
//     ThemeExportHandler, ThemeReloadHandler, ThemeSearchHandler, ThemeSelectAllHandler,
//     ThemeSelectOneHandler, ThemeTtemChangeHandler
//   task centre: TaskAddHandler, NetworkTaskAddHandler, TivolaTaskAddHandler,
//     TivolaThemeAddHandler, TaskDeleteSingleHandler, TaskDeleteSelectedHandler,
//     TaskDeleteFileHandler, TaskDateLoadHandler, CategoryChangeHandler
//   calendar: CalendarAddHandler, CalendarDeleteHandler, CalendarLoadDataHandler,
//     CalendarToFileHandler, CalendarToOutlookHandler, CalendarUpdateHandler,
//     FileToCalendarHandler, OutlookToCalendarHandler
void RegisterStartupActionHandlers(ActionHandlerRegistry& registry) {
    REGISTER_ACTION_HANDLER(registry, DataLoadCompleteHandler);
    RegisterTaskActionHandlers(registry);
    vexa::pictures::RegisterPictureActionHandlers(registry);
    vexa::themes::RegisterThemeActionHandlers(registry);
    RegisterCalendarActionHandlers(registry);
}
