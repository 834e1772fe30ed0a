/*
 * Sets up a skinned dialog: the layout is bound first, then its nodes receive the file version and
 * a string-table text, and last the root is placed and titled. A node the layout lacks is passed
 * over; a layout that cannot be bound ends the set-up early.
 */
#include "app/ui/about_dlg.h"

#include "app/ui/common_util.h"
#include "app/ui/string_table.h"

namespace skin = vexa::app::about_skin;

namespace {

constexpr UINT kDialogTemplate = 111;
constexpr UINT kCopyrightText = 163;
constexpr UINT kProgramNameText = 388;

}  // namespace

// OkNode is inherited; CAbout declares no click handler of its own.
const PluginEventEntry<CAbout> CAbout::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CAbout::OkNode},
    {nullptr, 0, nullptr},
};

CAbout::CAbout(CWnd* parent) : CSkinDialog(kDialogTemplate, parent) {}

BOOL CAbout::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    if (IPlugin* version = FindNode(skin::kVersion)) {
        version->SetText(CModulePath::GetFileVersion().c_str());
    }
    if (IPlugin* copyright = FindNode(skin::kCopyright)) {
        copyright->SetText(LoadResString(kCopyrightText).c_str());
    }
    PlaceOver(m_pRoot, ReferenceRect(AfxGetMainWnd()));
    m_pRoot->SetText(LoadResString(kProgramNameText).c_str());
    AttachShadow();
    return TRUE;
}

LRESULT CAbout::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CAbout>(*this, kEvents, node, args);
}
