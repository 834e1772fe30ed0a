// The dialog templates the main program's skinned windows are made from: empty dialogs whose
// content comes wholly from their skin layout.
#pragma once

#include "platform/ui/dialog.h"

namespace vexa::app {

// The template of that id; an empty hidden popup for an id the program does not have.
const DialogTemplate& BindingTemplate(UINT id);

}  // namespace vexa::app
