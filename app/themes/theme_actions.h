// The actions of the themes page on the action bus: one handler class per action, each
// reading its parameters and calling one operation of the theme model. Themes travel as
// their ids; an id the model no longer knows is ignored.
#pragma once

#include "app/ui/action_handler.h"

namespace vexa::themes {

#define VEXA_THEME_ACTION(Name)                            \
    class Name : public ActionHandler {                    \
      public:                                              \
        void Execute(const ActionParams* params) override; \
    }

VEXA_THEME_ACTION(ThemeDeleteHandler);
VEXA_THEME_ACTION(ThemeExportHandler);
VEXA_THEME_ACTION(ThemeReloadHandler);
VEXA_THEME_ACTION(ThemeSearchHandler);
VEXA_THEME_ACTION(ThemeSelectAllHandler);
VEXA_THEME_ACTION(ThemeSelectOneHandler);
VEXA_THEME_ACTION(ThemeTtemChangeHandler);

#undef VEXA_THEME_ACTION

// Registers every handler above under its class name.
void RegisterThemeActionHandlers(ActionHandlerRegistry& registry = ProgramActionHandlers());

}  // namespace vexa::themes
