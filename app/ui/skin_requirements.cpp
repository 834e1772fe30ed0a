#include "app/ui/skin_requirements.h"

#include "app/ui/animate_dialog.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/search_box.h"
#include "app/ui/small_animate_dialog.h"

namespace vexa::app {

const SkinNeeds& SkinRequirements() {
    namespace box = message_box_skin;
    static const SkinNeeds needs{
        .layouts =
            {
                {box::kLayout,
                 {box::kButtonOne, box::kButtonTwo, box::kButtonThree, box::kClose,
                  box::kLineTemplate, box::kMeasure}},
                {progress_dialog_skin::kLayout,
                 {progress_dialog_skin::kRemind, progress_dialog_skin::kRate,
                  progress_dialog_skin::kBar, progress_dialog_skin::kComplete,
                  progress_dialog_skin::kCancel, progress_dialog_skin::kViewSync}},
                {animate_skin::kLayout, {animate_skin::kBackground, animate_skin::kFrame}},
                {animate_skin::kBigLayout, {animate_skin::kBackground, animate_skin::kFrame}},
                {animate_dialog_skin::kLayout,
                 {wait_dialog_skin::kTip, animate_dialog_skin::kCloseButton,
                  wait_dialog_skin::kAnimationHost}},
                {animate_dialog_skin::kNoCaptionLayout,
                 {wait_dialog_skin::kTip, wait_dialog_skin::kAnimationHost}},
                {small_animate_skin::kLayout, {wait_dialog_skin::kAnimationHost}},
                {search_box_skin::kLayout, {}},
            },
        .fonts = {L"font_default"},
        .files = {L"dialog_shadow.png", L"spinner.png", L"spinner_bkg.png", L"busy_1.svg",
                  L"busy_7.svg", L"hint_quick_reply.svg", L"hint_search_contacts.svg",
                  L"hint_search_messages.svg", L"hint_search_pictures.svg",
                  L"hint_search_themes.svg"},
    };
    return needs;
}

}  // namespace vexa::app
