#include "app/ui/skin_requirements.h"

#include "app/ui/message_box.h"

namespace vexa::app {

const SkinNeeds& SkinRequirements() {
    namespace box = message_box_skin;
    static const SkinNeeds needs{
        .layouts =
            {
                {box::kLayout,
                 {box::kButtonOne, box::kButtonTwo, box::kButtonThree, box::kClose,
                  box::kLineTemplate, box::kMeasure}},
            },
        .fonts = {L"font_default"},
        .files = {L"dialog_shadow.png"},
    };
    return needs;
}

}  // namespace vexa::app
