#include "app/ui/skin_requirements.h"

#include "app/ui/combo_popup_list.h"
#include "app/ui/message_box.h"
#include "app/ui/multi_select_popup_list.h"
#include "app/ui/multi_selection_dlg.h"
#include "app/ui/one_line_text_edit_dlg.h"
#include "app/ui/popup_menu.h"
#include "app/ui/remind_popup.h"
#include "app/ui/single_selection_dlg.h"
#include "app/ui/tool_tip_wnd.h"
#include "app/ui/two_column_selection_dlg.h"

namespace vexa::app {

const SkinNeeds& SkinRequirements() {
    namespace box = message_box_skin;
    static const SkinNeeds needs{
        .layouts =
            {
                {box::kLayout,
                 {box::kButtonOne, box::kButtonTwo, box::kButtonThree, box::kClose,
                  box::kLineTemplate, box::kMeasure}},
                {multi_selection_skin::kLayout,
                 {multi_selection_skin::kTemplate, multi_selection_skin::kList,
                  multi_selection_skin::kBox, multi_selection_skin::kOk,
                  multi_selection_skin::kCancel, multi_selection_skin::kClose}},
                {two_column_skin::kLayout,
                 {two_column_skin::kTemplate, two_column_skin::kList, two_column_skin::kBox,
                  two_column_skin::kOk, two_column_skin::kCancel, two_column_skin::kClose}},
                {single_selection_skin::kLayout,
                 {single_selection_skin::kTemplate, single_selection_skin::kList,
                  single_selection_skin::kClose, single_selection_skin::kMeasure}},
                {one_line_edit_skin::kLayout,
                 {one_line_edit_skin::kBorder, one_line_edit_skin::kOk, one_line_edit_skin::kCancel,
                  one_line_edit_skin::kClose}},
                {check_list_skin::kLayout,
                 {check_list_skin::kList, check_list_skin::kTemplate, check_list_skin::kScrollBar,
                  check_list_skin::kBox, check_list_skin::kMark, check_list_skin::kText}},
                {combo_list_skin::kLayout, {combo_list_skin::kList, combo_list_skin::kMeasure}},
                {remind_popup_skin::kLayout,
                 {L"text_line_1", L"text_line_15", remind_popup_skin::kMeasure}},
                {tool_tip_skin::kLayout, {tool_tip_skin::kText}},
            },
        .fonts = {L"font_default"},
        .files = {L"dialog_shadow.png", kMenuArrowPicture},
    };
    return needs;
}

}  // namespace vexa::app
