// Opening an MMS in its preview dialog. The preview dialog comes with later work; until then a
// stand-in writes the request to the log. Tests may put their own opener in place.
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
// Replaces the opener; an empty one restores the stand-in.
void SetMmsPreviewOpener(MmsPreviewOpener opener);

}  // namespace vexa::messages
