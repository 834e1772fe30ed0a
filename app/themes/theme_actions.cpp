/*
 * Passes the theme page's actions on to the theme model. Each handler reads its parameters by key
 * and makes one model call through WithModel, which skips the action when no model exists and
 * keeps the model alive during the call. The handlers hold no state, and the results of the calls
 * are dropped: the page learns the outcome from the model's reports.
 */
#include "app/themes/theme_actions.h"

#include <string>
#include <string_view>

#include "app/themes/theme_model.h"
#include "app/ui/action_params.h"

namespace vexa::themes {
namespace {

// Runs the call on the model when one exists.
template <class Call>
void WithModel(const ActionParams* params, Call&& call) {
    // Stands in for null parameters, so the calls can take a reference and need no check.
    static const ActionParams kNoParams;
    // The shared owner keeps the model alive to the end of the call, even if Release runs
    // meanwhile. No model is created here.
    if (const auto model = ThemeModel::Existing()) {
        call(*model, params ? *params : kNoParams);
    }
}

// A missing text becomes an empty one, since a wstring must not be built from null.
std::wstring Text(const ActionParams& params, std::string_view key) {
    const wchar_t* text = params.GetString(key);
    return text ? text : L"";
}

}  // namespace

void ThemeDeleteHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        const int id = p.GetInt("delete_theme_id");
        // Theme ids start at 1, which leaves 0 free to mean "the selected themes".
        if (id != 0) {
            model.DeleteTheme(id);
        } else {
            model.DeleteSelected();
        }
    });
}

void ThemeExportHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        model.ExportSelected(Text(p, "export_folder"));
    });
}

void ThemeReloadHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        model.Reload(p.GetInt("theme_reload") != 0);
    });
}

void ThemeSearchHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        model.Search(Text(p, "theme_serch_key"));
    });
}

void ThemeSelectAllHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        // Any value but 0 selects all.
        if (p.GetInt("check_state") != 0) {
            model.SelectAll();
        } else {
            model.ClearSelection();
        }
    });
}

void ThemeSelectOneHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        model.SelectOne(p.GetInt("click_theme_id"), p.GetInt("click_theme_state") != 0);
    });
}

void ThemeTtemChangeHandler::Execute(const ActionParams* params) {
    WithModel(params, [](ThemeModel& model, const ActionParams& p) {
        model.ChangeItem(p.GetInt("Theme_Item"));
    });
}

// The macro gets the class itself, and its name is the key, so renaming a class renames its
// action.
void RegisterThemeActionHandlers(ActionHandlerRegistry& registry) {
    REGISTER_ACTION_HANDLER(registry, ThemeDeleteHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeExportHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeReloadHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeSearchHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeSelectAllHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeSelectOneHandler);
    REGISTER_ACTION_HANDLER(registry, ThemeTtemChangeHandler);
}

}  // namespace vexa::themes
