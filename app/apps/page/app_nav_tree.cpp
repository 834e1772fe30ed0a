// The navigation tree of the apps page.
#include "app/apps/page/app_page.h"
#include "app/ui/string_table.h"

namespace {

constexpr UINT kManagementLabel = 593;
constexpr UINT kUserAppsLabel = 594;
constexpr UINT kUpgradableLabel = 595;
constexpr UINT kStoreLabel = 596;
constexpr UINT kStoreHomeLabel = 597;
constexpr UINT kStoreAppsLabel = 598;
constexpr UINT kStoreGamesLabel = 599;
constexpr UINT kSystemAppsLabel = 1139;

}  // namespace

// Has to run before Build, which clones the two templates into the tree. Null nodes are accepted
// and make Add do nothing. The install node is no clone; entering it in ids_ lets Find and the
// visibility code reach it like the others.
void AppNavTree::SetNodes(IPlugin* tree, IPlugin* groupTemplate, IPlugin* entryTemplate,
                          IPlugin* installFromPc) {
    tree_ = tree;
    groupTemplate_ = groupTemplate;
    entryTemplate_ = entryTemplate;
    if (installFromPc) {
        ids_[installFromPc] = kNavInstallFromPc;
    }
}

IPlugin* AppNavTree::Add(IPlugin* templateNode, int id, UINT labelId, bool shown) {
    if (!tree_ || !templateNode) {
        return nullptr;
    }
    // Each clone goes behind the tree's last child, so the order of the calls is the order on
    // screen. The counter goes up with each try, which keeps the clone numbers distinct.
    IPlugin* clone = Plugin_Clone(templateNode, tree_, tree_->GetLastChild(), cloneCount_++);
    if (!clone) {
        return nullptr;
    }
    ids_[clone] = id;
    // A template has to carry its label as first child; SetLabel, Label and SetMark rely on the
    // same layout.
    if (IPlugin* label = clone->GetFirstChild()) {
        label->SetText(LoadResString(labelId).c_str());
    }
    Plugin_SetClonedVisible(clone, shown ? 1 : 0);
    return clone;
}

// Returns the store's home entry, already marked, for the caller to keep as current entry; null
// when it could not be cloned. The management entries are made in either case and merely hidden
// without a phone, so that ShowManagementGroup can show them later.
IPlugin* AppNavTree::Build(bool management) {
    if (IPlugin* group = Add(groupTemplate_, kNavStore, kStoreLabel, true)) {
        // Group headings are disabled, as they lead to no page.
        group->SetDisabled(1);
    }
    IPlugin* home = Add(entryTemplate_, kNavStoreHome, kStoreHomeLabel, true);
    Add(entryTemplate_, kNavStoreApps, kStoreAppsLabel, true);
    Add(entryTemplate_, kNavStoreGames, kStoreGamesLabel, true);
    SetMark(home, true);
    if (IPlugin* group = Add(groupTemplate_, kNavManagement, kManagementLabel, management)) {
        group->SetDisabled(1);
    }
    Add(entryTemplate_, kNavUserApps, kUserAppsLabel, management);
    Add(entryTemplate_, kNavSystemApps, kSystemAppsLabel, management);
    Add(entryTemplate_, kNavUpgradableApps, kUpgradableLabel, management);
    if (IPlugin* install = Find(kNavInstallFromPc)) {
        Plugin_SetVisible(install, management ? 1 : 0);
    }
    if (tree_) {
        // Laid out once, after the last entry was added.
        tree_->RelayoutItems();
        Plugin_SetVisible(tree_, 1);
        Plugin_Redraw(tree_, 1);
    }
    return home;
}

void AppNavTree::ShowManagementGroup(bool shown) {
    for (const auto& [node, id] : ids_) {
        // The entries are clones and the install node is not, so they are shown and hidden by
        // different calls.
        if (id == kNavManagement || id == kNavUserApps || id == kNavSystemApps ||
            id == kNavUpgradableApps) {
            Plugin_SetClonedVisible(node, shown ? 1 : 0);
        } else if (id == kNavInstallFromPc) {
            Plugin_SetVisible(node, shown ? 1 : 0);
        }
    }
    // The labels may carry counts of the phone that has gone, such as "(12)"; they go back to the
    // plain texts.
    if (!shown) {
        SetLabel(kNavUserApps, LoadResString(kUserAppsLabel));
        SetLabel(kNavSystemApps, LoadResString(kSystemAppsLabel));
        SetLabel(kNavUpgradableApps, LoadResString(kUpgradableLabel));
    }
    if (tree_) {
        tree_->ResetItemRefs();
        tree_->RelayoutItems();
        Plugin_Redraw(tree_, 1);
    }
}

IPlugin* AppNavTree::Find(int id) const {
    for (const auto& [node, nodeId] : ids_) {
        if (nodeId == id) {
            return node;
        }
    }
    return nullptr;
}

// 0 stands for a null or unknown node, so no entry may use 0 as its id.
int AppNavTree::IdOf(IPlugin* node) const {
    const auto it = ids_.find(node);
    return it == ids_.end() ? 0 : it->second;
}

void AppNavTree::SetLabel(int id, const std::wstring& text) {
    IPlugin* entry = Find(id);
    if (IPlugin* label = entry ? entry->GetFirstChild() : nullptr) {
        label->SetText(text.c_str());
        Plugin_Redraw(label, 0);
    }
}

// Gives the text as shown, including a count set by SetLabel; empty when the entry or its label is
// missing.
std::wstring AppNavTree::Label(int id) const {
    IPlugin* entry = Find(id);
    IPlugin* label = entry ? entry->GetFirstChild() : nullptr;
    const wchar_t* text = label ? label->GetText() : nullptr;
    return text ? text : L"";
}

// A null entry is accepted, so callers can pass the result of a failed Find or Build.
void AppNavTree::SetMark(IPlugin* entry, bool marked) {
    // The mark is the entry's second child (the clone's names carry its position).
    IPlugin* label = entry ? entry->GetFirstChild() : nullptr;
    if (IPlugin* mark = label ? label->GetNextSibling() : nullptr) {
        Plugin_SetVisible(mark, marked ? 1 : 0);
        Plugin_Redraw(entry, 1);
    }
}

bool AppNavTree::IsShown(int id) const {
    IPlugin* node = Find(id);
    return node && Plugin_IsVisible(node);
}
