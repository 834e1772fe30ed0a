// The actions of the pictures page on the action bus: one handler class per action, each
// reading its parameters and calling one operation of the picture model. Pictures and
// albums travel as their model handles (64-bit); a handle the model no longer knows is
// ignored by the operation.
#pragma once

#include <string_view>

#include "app/ui/action_handler.h"

namespace vexa::pictures {

#define VEXA_PICTURE_ACTION(Name)                          \
    class Name : public ActionHandler {                    \
      public:                                              \
        void Execute(const ActionParams* params) override; \
    }

VEXA_PICTURE_ACTION(PictureRefreshHandler);
VEXA_PICTURE_ACTION(PictureAddHandler);
VEXA_PICTURE_ACTION(PictureAddAlbumHandler);
VEXA_PICTURE_ACTION(PictureChangeAlbumHandler);
VEXA_PICTURE_ACTION(PictureDeleteHandler);
VEXA_PICTURE_ACTION(PictureExportHandler);
VEXA_PICTURE_ACTION(PictureExcludeSelectHandler);
VEXA_PICTURE_ACTION(PicturePreviewHandler);
VEXA_PICTURE_ACTION(PictureSelectOneHandler);
VEXA_PICTURE_ACTION(PictureSelectAllHandler);
VEXA_PICTURE_ACTION(PictureSearchHandler);
VEXA_PICTURE_ACTION(PictureMoveHandler);
VEXA_PICTURE_ACTION(PictureRenameHandler);
VEXA_PICTURE_ACTION(PictureSetWallpaperHandler);
VEXA_PICTURE_ACTION(DeviceOnOrOfflineHandler);
VEXA_PICTURE_ACTION(ViewAndroidWallpaperHandler);

#undef VEXA_PICTURE_ACTION

// Registers every handler above under its class name.
void RegisterPictureActionHandlers(ActionHandlerRegistry& registry = ProgramActionHandlers());

// A file name the pictures page takes: it ends in ".jpg", ".jpeg", ".png", ".gif" or ".bmp",
// letter case ignored.
bool IsPictureFileName(std::wstring_view name);

}  // namespace vexa::pictures
