// The ring-tone chooser of the contact editor's ring button: a drop-down of "choose a local
// ring", "default ring" and the phone's ring tones, and the upload of a local sound file to
// the phone behind a wait dialog. The caller holds a device operation for the whole choice.
#pragma once

#include <string>

#include "platform/base/win_types.h"

class CWnd;

// Where a local ring file comes from; the desktop's open dialog, or what a test answers.
class IRingFileChooser {
  public:
    virtual ~IRingFileChooser() = default;
    // False when the user cancelled.
    virtual bool PickLocalRingFile(CWnd* editor, std::wstring& path) = 0;
};
IRingFileChooser& PlatformRingFileChooser();

// The drop-down's fixed items, before the phone's rings.
inline constexpr int kRingMenuLocalFile = 0;
inline constexpr int kRingMenuDefault = 1;
// The most rows the drop-down shows before it scrolls.
inline constexpr int kRingMenuRows = 6;

// Offers the rings below the button (screen rectangle). True with the chosen ring's full
// phone path, or an empty path for the phone's default ring, or the path of an uploaded
// local file; false when nothing was chosen or a step failed (after its message).
bool ChooseContactRing(const RECT& ringButton, CWnd* editor, std::wstring& path,
                       IRingFileChooser& chooser = PlatformRingFileChooser());
