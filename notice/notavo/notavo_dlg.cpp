/*
 * OnInitDialog clones the skin's row template once for each app in the cache, and items_ keeps the
 * rows in that order. Checks flow both ways: the head box sets all rows, and a row's change
 * recomputes the head box from SelectionMask. The update button writes the same mask to the cache
 * before it starts the main program. Each row owns a heap string with the app's name, which
 * OnDestroy frees.
 */
#include "notice/notavo/notavo_dlg.h"

#include <ctime>

#include "notice/notavo/main_program_start.h"

namespace {

// Numbers the app items of the process.
int g_itemCounter = 0;

constexpr int kIconSize = 24;

// The hour is 0 to 23 in the local time zone.
int LocalHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
}

}  // namespace

const PluginEventEntry<CNotavoDlg> CNotavoDlg::kEvents[] = {
    {L"sysClose", PLUGIN_EVENT_CLICK, &CNotavoDlg::EndCancelNode},
    {L"sysOption", PLUGIN_EVENT_CLICK, &CNotavoDlg::OnOptionNode},
    {L"ignore_btn", PLUGIN_EVENT_CLICK, &CNotavoDlg::EndCancelNode},
    {L"list_head_sel_checkbox", PLUGIN_EVENT_CHECK, &CNotavoDlg::OnHeadCheck},
    {L"key_update_btn", PLUGIN_EVENT_CLICK, &CNotavoDlg::OnUpdateNode},
    // An item's check box toggles itself on a click; the head box then follows.
    {L"apps_item_check*", PLUGIN_EVENT_CHECK, &CNotavoDlg::OnItemCheck},
    {nullptr, 0, nullptr},
};

CNotavoDlg::CNotavoDlg(vexa::notice::UpdateInfoCache& cache, CWnd* parent)
    : CNoticeDialog(vexa::notice::kAppUpdateNotice, parent), cache_(cache) {}

IPlugin* CNotavoDlg::CheckBoxOf(IPlugin* item) {
    return item ? item->GetFirstChild() : nullptr;
}

BOOL CNotavoDlg::OnInitDialog() {
    CNoticeDialog::OnInitDialog();
    if (!BindNotice(L"mainframe")) {
        return FALSE;
    }
    if (IPlugin* greeting = FindNode(L"update_num_static")) {
        greeting->SetText(vexa::notice::GreetingForHour(LocalHour()).c_str());
    }
    list_ = FindNode(L"apps_listbox");
    template_ = FindNode(L"apps_list_item_layout");
    // Both nodes are needed to build rows; without them the notice opens with no rows.
    if (list_ && template_) {
        for (const auto& app : cache_.ReadUpdatableApps()) {
            AddItem(app);
        }
        list_->RelayoutItems();
        Plugin_Redraw(list_, 0);
    }
    return TRUE;
}

void CNotavoDlg::AddItem(const vexa::notice::UpdatableAppInfo& app) {
    IPlugin* item = Plugin_Clone(template_, list_, nullptr, g_itemCounter);
    if (!item) {
        return;
    }
    // The parts are found by their order in the template: check box, icon, name, size, installed
    // version, newest version. A missing part makes all later ones null, so testing the last one
    // covers the chain, and an incomplete clone is deleted.
    IPlugin* check = CheckBoxOf(item);
    IPlugin* icon = check ? check->GetNextSibling() : nullptr;
    IPlugin* name = icon ? icon->GetNextSibling() : nullptr;
    IPlugin* size = name ? name->GetNextSibling() : nullptr;
    IPlugin* installed = size ? size->GetNextSibling() : nullptr;
    IPlugin* newest = installed ? installed->GetNextSibling() : nullptr;
    if (!newest) {
        Plugin_Delete(item);
        return;
    }
    // The app name stands in when there is no display name.
    const std::wstring& shown = app.displayName.empty() ? app.appName : app.displayName;
    name->SetText(shown.c_str());
    size->SetText(app.appSize.c_str());
    installed->SetText((L"已装:" + app.oldVersion).c_str());
    newest->SetText((L"最新:" + app.newVersion).c_str());
    Plugin_SetClonedVisible(item, 1);
    ++g_itemCounter;
    // The row's user data owns this copy until OnDestroy.
    item->SetUserData(new std::wstring(app.appName));
    items_.push_back(item);

    // The icon's rectangle is read only after the new row has been laid out.
    list_->RelayoutItems();
    RECT place{};
    icon->GetRect(&place);
    // The view is a square at the node's top left corner, whatever the node's size: a left edge of
    // 10 gives a right edge of 34.
    place.right = place.left + kIconSize;
    place.bottom = place.top + kIconSize;
    auto view = std::make_unique<CAppIconView>();
    // If the window can't be created, the row stays without a picture. The node gets only the
    // handle, while icons_ owns the view.
    if (view->Create(place, this, app.iconPath)) {
        icon->AttachWindow(view->GetSafeHwnd());
        icons_.push_back(std::move(view));
    }
}

// With the first and third of three rows checked the mask is "101". A row without a check box
// counts as unchecked.
std::wstring CNotavoDlg::SelectionMask() const {
    std::wstring mask;
    for (IPlugin* item : items_) {
        IPlugin* check = CheckBoxOf(item);
        mask += check && check->GetCheck() ? L'1' : L'0';
    }
    return mask;
}

LRESULT CNotavoDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CNotavoDlg>(*this, kEvents, node, args);
}

LRESULT CNotavoDlg::OnHeadCheck(IPlugin*, int checked, int) {
    for (IPlugin* item : items_) {
        if (IPlugin* check = CheckBoxOf(item)) {
            check->SetCheck(checked ? 1 : 0);
        }
    }
    if (list_) {
        list_->RefreshItems();
    }
    return 0;
}

LRESULT CNotavoDlg::OnItemCheck(IPlugin*, int, int) {
    UpdateHeadCheck();
    return 0;
}

void CNotavoDlg::UpdateHeadCheck() {
    IPlugin* head = GetPluginByName(GetSafeHwnd(), L"list_head_sel_checkbox");
    if (!head) {
        return;
    }
    const std::wstring mask = SelectionMask();
    // The head box is checked only if there are rows and none is unchecked: "111" checks it, while
    // "110" and an empty mask clear it.
    head->SetCheck(!mask.empty() && mask.find(L'0') == std::wstring::npos ? 1 : 0);
}

LRESULT CNotavoDlg::OnUpdateNode(IPlugin*, int, int) {
    // The result is kept because StartMainProgram checks again and would show the message a second
    // time.
    const bool present = vexa::notice::CheckMainProgram(GetSafeHwnd());
    // The selection is written even when the main program is missing, and before any start.
    cache_.WriteUpdateSelection(SelectionMask());
    if (present) {
        vexa::notice::StartMainProgram(GetSafeHwnd(), vexa::notice::kInstallAppUpdates);
    }
    EndDialog(IDOK);
    return 0;
}

void CNotavoDlg::OnDestroy() {
    // The strings are freed before the base class handles the destruction, while the rows are
    // still needed to reach them. Emptying items_ then leaves no pointers to old rows.
    for (IPlugin* item : items_) {
        delete static_cast<std::wstring*>(item->GetUserData());
        item->SetUserData(nullptr);
    }
    items_.clear();
    CNoticeDialog::OnDestroy();
}
