// Opening an MMS in its preview dialog (CMmsPreviewDlg), run modally over the owner. Tests may
// put their own opener in place.
#pragma once

#include <functional>

class CWnd;

namespace vexa {
class MMS;
}  // namespace vexa

namespace vexa::messages {

using MmsPreviewOpener = std::function<void(vexa::MMS& message, CWnd* owner)>;

// Runs the preview of a decoded MMS modally over owner.
void OpenMmsPreview(vexa::MMS& message, CWnd* owner);
// Replaces the opener; an empty one restores the preview dialog.
void SetMmsPreviewOpener(MmsPreviewOpener opener);

}  // namespace vexa::messages
