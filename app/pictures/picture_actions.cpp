/*
 * Turns the actions of the pictures page into calls on the picture model. Each Execute hands its
 * parameters to WithModel, which looks up the existing model and runs a small lambda on it; the
 * lambda reads values by key, as numbers, handles or text, and picks the model operation. Without
 * a model an action does nothing. The return values of the operations are dropped here, so success
 * or failure shows only through the model's own events and error code. Apart from the actions, a
 * name test picks out picture files by their extension.
 */
#include "app/pictures/picture_actions.h"

#include <array>
#include <cwctype>
#include <string>
#include <vector>

#include "app/pictures/picture_model.h"
#include "app/ui/action_params.h"

namespace vexa::pictures {
namespace {

// Runs the call on the model when one exists and parameters came with the action.
template <class Call>
void WithModel(const ActionParams* params, Call&& call) {
    // Takes the place of missing parameters, so an action sent with a null pointer still runs and
    // its lambda gets a valid reference.
    static const ActionParams kNoParams;
    if (const auto model = PictureModel::Existing()) {
        call(*model, params ? *params : kNoParams);
    }
}

// Handles are unsigned but travel as signed values. The cast keeps all 64 bits, so a handle with
// its top bit set arrives negative and comes out right: -1 becomes 0xFFFFFFFFFFFFFFFF.
std::uint64_t Handle(const ActionParams& params, std::string_view key) {
    return static_cast<std::uint64_t>(params.GetInt64(key));
}

// Building a wstring from a null pointer is undefined, so a null answer becomes empty text before
// it reaches the model.
std::wstring Text(const ActionParams& params, std::string_view key) {
    const wchar_t* text = params.GetString(key);
    return text ? text : L"";
}

}  // namespace

void PictureRefreshHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // Only the value 1 passes true; any other number passes false.
        model.Refresh(p.GetInt("force_reload") == 1);
    });
}

void PictureAddHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // The same key can hold a list or a single string. The list is tried first, and the string
        // is the fallback, also when the list is empty.
        const std::vector<std::wstring>* list = p.GetStringList("add_pics_path");
        // Two or more paths go to the batch import, which reports its failures together at the
        // end. A single path goes to AddPhoto, which reports its own.
        if (list != nullptr && list->size() >= 2) {
            model.AddPhotos(*list);
        } else if (list != nullptr && list->size() == 1) {
            model.AddPhoto(list->front());
        } else {
            model.AddPhoto(Text(p, "add_pics_path"));
        }
    });
}

void PictureAddAlbumHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // Only 1 asks for the SD card, and it is a wish: AddAlbum takes the other storage when the
        // wanted one is not mounted.
        model.AddAlbum(p.GetInt("save_to_sdcard_or_no") == 1, Text(p, "new_album_name"));
    });
}

void PictureChangeAlbumHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // The album arrives as a path, so it is looked up first; a path without an album is passed
        // on as handle 0.
        const auto album = model.FindAlbumByPath(Text(p, "current_category"));
        model.ChangeAlbum(album ? album->GetHandle() : 0);
    });
}

void PictureDeleteHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        const std::uint64_t photo = Handle(p, "delete_UiPhoto");
        // A handle names one picture, while 0 means that none was named and turns the request to
        // the whole selection.
        if (photo != 0) {
            model.DeletePhoto(photo);
        } else {
            model.DeleteSelected();
        }
    });
}

void PictureExportHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        const std::uint64_t photo = Handle(p, "export_UiPhoto");
        // Read before the choice because both exports need it.
        const std::wstring folder = Text(p, "export_path");
        if (photo != 0) {
            model.ExportPhoto(photo, folder);
        } else {
            model.ExportSelected(folder);
        }
    });
}

void PictureExcludeSelectHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        model.SelectExclusive(Handle(p, "select_UiPhoto"));
    });
}

void PicturePreviewHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        model.Preview(Handle(p, "preview_UiPhoto"));
    });
}

void PictureSelectOneHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        const std::uint64_t photo = Handle(p, "select_UiPhoto");
        // Only 0 and 1 change the selection; another value leaves it as it is.
        switch (p.GetInt("select_or_not")) {
            case 0:
                model.UnselectPhoto(photo);
                break;
            case 1:
                model.SelectPhoto(photo);
                break;
            default:
                break;
        }
    });
}

void PictureSelectAllHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // Unlike the single select, any value other than 1 counts as a request to clear.
        if (p.GetInt("select_all_or_not") == 1) {
            model.SelectAll();
        } else {
            model.SelectNone();
        }
    });
}

void PictureSearchHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        model.Search(Text(p, "search_keyword"));
    });
}

void PictureMoveHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // This handle names the target album, not a picture.
        model.MoveSelected(Handle(p, "new_folder_on_mobile"));
    });
}

void PictureRenameHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // The new name is expected without an extension, because RenamePhoto appends the old one.
        model.RenamePhoto(Handle(p, "cur_UiPhoto"), Text(p, "new_name"));
    });
}

void PictureSetWallpaperHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        model.SetWallpaper(Handle(p, "wallpaper_UiPhoto"), Text(p, "wallpaper_local_path"));
    });
}

void DeviceOnOrOfflineHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams& p) {
        // 0 runs the model's own offline handling; any other value only raises an event.
        if (p.GetInt("OnOrOffline") == 0) {
            model.OnDeviceOffline();
        } else {
            model.Notify(PIC_EVENT_DEVICE_ONLINE);
        }
    });
}

void ViewAndroidWallpaperHandler::Execute(const ActionParams* params) {
    WithModel(params, [](PictureModel& model, const ActionParams&) { model.ShowOnline(); });
}

void RegisterPictureActionHandlers(ActionHandlerRegistry& registry) {
    // A new handler needs a line here as well as its declaration in the header.
    REGISTER_ACTION_HANDLER(registry, PictureRefreshHandler);
    REGISTER_ACTION_HANDLER(registry, PictureAddHandler);
    REGISTER_ACTION_HANDLER(registry, PictureAddAlbumHandler);
    REGISTER_ACTION_HANDLER(registry, PictureChangeAlbumHandler);
    REGISTER_ACTION_HANDLER(registry, PictureDeleteHandler);
    REGISTER_ACTION_HANDLER(registry, PictureExportHandler);
    REGISTER_ACTION_HANDLER(registry, PictureExcludeSelectHandler);
    REGISTER_ACTION_HANDLER(registry, PicturePreviewHandler);
    REGISTER_ACTION_HANDLER(registry, PictureSelectOneHandler);
    REGISTER_ACTION_HANDLER(registry, PictureSelectAllHandler);
    REGISTER_ACTION_HANDLER(registry, PictureSearchHandler);
    REGISTER_ACTION_HANDLER(registry, PictureMoveHandler);
    REGISTER_ACTION_HANDLER(registry, PictureRenameHandler);
    REGISTER_ACTION_HANDLER(registry, PictureSetWallpaperHandler);
    REGISTER_ACTION_HANDLER(registry, DeviceOnOrOfflineHandler);
    REGISTER_ACTION_HANDLER(registry, ViewAndroidWallpaperHandler);
}

bool IsPictureFileName(std::wstring_view name) {
    // Kept in lower case, because the comparison lowers only the letters of the name.
    static constexpr std::array<std::wstring_view, 5> kExtensions = {L".jpg", L".jpeg", L".png",
                                                                     L".gif", L".bmp"};
    for (const std::wstring_view extension : kExtensions) {
        // Must come before the subtraction below. Sizes are unsigned, so for "a.c" against ".jpg"
        // 3 - 4 would wrap and substr would throw.
        if (name.size() < extension.size()) {
            continue;
        }
        const std::wstring_view tail = name.substr(name.size() - extension.size());
        bool same = true;
        // For "IMG.JPG" the tail is ".JPG", which matches ".jpg" letter by letter once lowered. A
        // name that is just ".jpg" passes too.
        for (std::size_t i = 0; i < tail.size() && same; ++i) {
            same = std::towlower(static_cast<wint_t>(tail[i])) == static_cast<wint_t>(extension[i]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace vexa::pictures
