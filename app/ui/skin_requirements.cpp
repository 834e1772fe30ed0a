/*
 * Builds one constant table that pairs each layout name with the node names asked of it, and adds
 * the needed fonts and skin files. Names come from the skin constants in the window headers where
 * those exist, so a renamed constant changes the window and this table together. Names written
 * here as plain strings have no such link and must be kept in step by hand. The table does no
 * checking itself: SkinRequirements only hands it out, and its reader compares it with a skin.
 */
#include "app/ui/skin_requirements.h"

#include "app/ui/about_dlg.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/close_tip_dlg.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/expression_insert_dlg.h"
#include "app/ui/file_replace_wnd.h"
#include "app/ui/image_cut_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/mms_page_time_set_dlg.h"
#include "app/ui/multi_select_popup_list.h"
#include "app/ui/multi_selection_dlg.h"
#include "app/ui/one_line_text_edit_dlg.h"
#include "app/ui/popup_menu.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/remind_popup.h"
#include "app/ui/search_box.h"
#include "app/ui/single_selection_dlg.h"
#include "app/ui/small_animate_dialog.h"
#include "app/ui/text_fitting.h"
#include "app/ui/tool_tip_wnd.h"
#include "app/ui/two_column_selection_dlg.h"

namespace vexa::app {

// The table matters because windows can carry on without a node, so that a gap in the skin shows
// only as odd behaviour. In CSingleSelectionDlg, for example, a null measuring node leaves
// m_nItemsWidth at 0, and the dialog comes out 140 pixels wide whatever its texts; a null list or
// template leaves it without rows. SkinFont likewise falls back to the stock font without logging
// when "font_default" is not found. When a window starts to look up a new node, add the name to
// its layout's entry here, even if the code tolerates null.
const SkinNeeds& SkinRequirements() {
    namespace box = message_box_skin;
    // Designated initializers must follow the order of SkinNeeds' members: layouts, fonts, files.
    // An empty node list, as for the search box, asks for the layout alone. A name can stand in
    // two roles: "message_page" is a node of the main frame's layout and also a layout with nodes
    // of its own. Odd spellings such as "qucik_reply_draw_line_layout" or "export_message__btn"
    // are part of the names, so tidying one here alone would ask the skin for a different node.
    // File names are relative to the skin folder; CShadowDialog, for one, appends
    // "/dialog_shadow.png" to it.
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
                {file_replace_skin::kLayout,
                 {file_replace_skin::kYes, file_replace_skin::kNo, file_replace_skin::kCancel,
                  file_replace_skin::kTips, file_replace_skin::kContent,
                  file_replace_skin::kApplyToAll, file_replace_skin::kClose}},
                {about_skin::kLayout,
                 {about_skin::kVersion, about_skin::kCopyright, about_skin::kClose}},
                {close_tip_skin::kLayout,
                 {close_tip_skin::kNoNotifyAgain, close_tip_skin::kDirectClose,
                  close_tip_skin::kMinimizeToTray, close_tip_skin::kOk, close_tip_skin::kCancel,
                  close_tip_skin::kClose}},
                {kMainFrameLayout, {L"sysOption",          L"sysMin",
                                    L"sysClose",           L"tab_btn_home",
                                    L"tab_btn_message",    L"tab_btn_contact",
                                    L"tab_btn_app",        L"tab_btn_picture",
                                    L"tab_btn_theme",      L"home_page",
                                    L"message_page",       L"contact_page",
                                    L"app_page",           L"picture_page",
                                    L"theme_page",         L"Update_SW_Btn",
                                    L"IssueFeedbackBtn",   L"log_in_btn",
                                    L"exit_longin_btn",    L"task_click_button",
                                    L"task_center_button", kMeasuringNodeName}},
                {L"message_page",
                 {L"time_sort_message_btn",
                  L"time_sort_Icon_btn",
                  L"messages_of_contact_static",
                  L"new_message_btn",
                  L"new_MMS_message_btn",
                  L"import_message_btn",
                  L"export_message__btn",
                  L"refresh_message_btn",
                  L"delete_messages_btn",
                  L"message_page_addNumToPhoneBook_btn",
                  L"caption_of_msg_list",
                  L"qucik_reply_draw_line_layout",
                  L"edit_and_send_msg_hwndobj",
                  L"listboxex_message",
                  L"msg_tree_root_node",
                  L"msg_tree_leaf_node",
                  L"select_all_messages_checkbox",
                  L"scrollbar_vert_message",
                  L"message_page_total_view_telnumber",
                  L"message_page_total_view_time",
                  L"search_ctrl",
                  L"load_message_animation",
                  L"message_page_view_total_conference_hwndObj",
                  L"message_page_view_conference_hwndObj",
                  L"message_page_view_draft_hwndObj"}},
                {L"edit_and_send_msg_wnd",
                 {L"message_eidt_hwndobj", L"show_remaind_characters_stc", L"insert_expression_btn",
                  L"insert_contact_btn", L"save_shotmsg_btn", L"send_shotmsg_btn",
                  L"send_shotmsg_styles_icon_btn", L"single_sim_send_shotmsg_layout",
                  L"double_sim_send_shotmsg_layout", L"sim_1_send", L"sim_2_send"}},
                {image_cut_skin::kLayout,
                 {image_cut_skin::kPictureHost, image_cut_skin::kPreviewHost, image_cut_skin::kOk,
                  image_cut_skin::kCancel, image_cut_skin::kFlipX, image_cut_skin::kFlipY,
                  image_cut_skin::kRotate}},
                {expression_skin::kLayout, expression_skin::EmoticonNodes()},
                {page_time_skin::kLayout,
                 {page_time_skin::kEditHost, page_time_skin::kOk, page_time_skin::kCancel,
                  page_time_skin::kReduce, page_time_skin::kPlus}},
            },
        .fonts = {L"font_default", L"font_title"},
        .files = {L"dialog_shadow.png", L"spinner.png", L"spinner_bkg.png", L"busy_1.svg",
                  L"busy_7.svg", L"hint_quick_reply.svg", L"hint_search_contacts.svg",
                  L"hint_search_messages.svg", L"hint_search_pictures.svg",
                  L"hint_search_themes.svg", kMenuArrowPicture, L"app_icon.svg"},
    };
    // The table is a function-local static, built on the first call and not during program start,
    // so it does not depend on the order in which other source files initialize their globals. C++
    // guarantees that it is built once even if threads make the first call together. Later calls
    // return the same object, and since it is const, references to its strings and vectors stay
    // valid until the statics are destroyed at exit.
    return needs;
}

}  // namespace vexa::app
