// Stand-ins for the restore dialogs that the home page runs and that the program does not
// offer yet: the choice of the file to restore and its restore. Each logs and answers as if
// the user cancelled. Replace each one with the real dialog as it arrives.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace vexa::shell::stand_in {

// What the user chose to restore: the backup file and a mask of data kinds.
struct RestoreChoice {
    std::wstring path;
    int kindMask = 0;
};

// The modal dialogs; each answers IDCANCEL.
INT_PTR RunRestoreFileChoice(CWnd* parent, RestoreChoice& choice);
INT_PTR RunNewRestore(CWnd* parent, const RestoreChoice& choice);

}  // namespace vexa::shell::stand_in
