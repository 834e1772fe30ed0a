// The list of the hand-merge dialog: every same-name set left, one row per member (name and
// first number) with a merge button on the set's first row and a gap after the set, under a
// remind text. A click on a merge button posts the set to the parent window.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "app/contacts/contact_auto_merger.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::pb_merge_skin {
inline constexpr wchar_t kLayout[] = L"pb_merge_list_ctrl";
inline constexpr wchar_t kList[] = L"listboxex_merge_list_ctrl";
inline constexpr wchar_t kRowTemplate[] = L"list_item_template";
inline constexpr wchar_t kGapTemplate[] = L"gap_item_template";
inline constexpr wchar_t kButton[] = L"template_button";
inline constexpr wchar_t kRemind[] = L"hand_merge_remind";
}  // namespace vexa::app::pb_merge_skin

class CShowPbMergeCtrl : public CSkinWnd {
  public:
    // Posted to the parent with the chosen set (a SameNameGroup*).
    static constexpr UINT kGroupChosen = WM_USER + 1;  // 1025

    void Fill(std::list<SameNameGroup>& groups, const std::wstring& remind);
    void RemoveGroupRows(const SameNameGroup* group);
    void Clear();

    // The rows shown, in order, with their sets (gap rows included).
    const std::vector<std::pair<IPlugin*, SameNameGroup*>>& Rows() const { return m_rows; }

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CShowPbMergeCtrl> kEvents[];
    LRESULT OnMergeButton(IPlugin* button, int, int);
    IPlugin* AddRow(IPlugin* templateNode, SameNameGroup* group);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    std::vector<std::pair<IPlugin*, SameNameGroup*>> m_rows;
    int m_nCloned = 0;
};
