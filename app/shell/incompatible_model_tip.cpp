/*
 * Compares a model name with two refused ones and, on a match, runs a modal dialog before
 * answering false. The dialog binds its layout, then routes clicks through kEvents: two nodes
 * close it, the third opens an address and leaves it open.
 */
#include "app/shell/incompatible_model_tip.h"

#include "outside/jotter/jotter.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::shell::incompatible_model_skin;

namespace vexa::shell {

bool IsRefusedPhoneModel(std::wstring_view model) {
    return model == L"K512" || model == L"R286";
}

}  // namespace vexa::shell

// The row of nulls marks the end of the table, so new rows go above it.
const PluginEventEntry<CTipOfIncompatiblePhoneModel> CTipOfIncompatiblePhoneModel::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CTipOfIncompatiblePhoneModel::OnCloseNode},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CTipOfIncompatiblePhoneModel::OnCloseNode},
    {skin::kDownloadPage, PLUGIN_EVENT_CLICK, &CTipOfIncompatiblePhoneModel::OnDownloadPage},
    {nullptr, 0, nullptr},
};

CTipOfIncompatiblePhoneModel::CTipOfIncompatiblePhoneModel(CWnd* parent)
    : CSkinDialog(kTemplateId, parent) {}

BOOL CTipOfIncompatiblePhoneModel::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    PlaceOver(m_pRoot, ReferenceRect(m_pParentWnd));
    AttachShadow();
    return TRUE;
}

LRESULT CTipOfIncompatiblePhoneModel::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CTipOfIncompatiblePhoneModel>(*this, kEvents, node, args);
}

LRESULT CTipOfIncompatiblePhoneModel::OnCloseNode(IPlugin*, int, int) {
    // Posted rather than sent, so this click handler returns before the dialog handles IDOK.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

LRESULT CTipOfIncompatiblePhoneModel::OnDownloadPage(IPlugin*, int, int) {
    if (!ShellOpenAddress(vexa::shell::kSoftwareDownloadPageAddress)) {
        LOG_Error("[CTipOfIncompatiblePhoneModel] The download page cannot be opened.%s:%d",
                  __FILE__, __LINE__);
    }
    return 0;
}

bool IsModelAccepted(const std::wstring& model, CWnd* parent) {
    if (!vexa::shell::IsRefusedPhoneModel(model)) {
        return true;
    }
    CTipOfIncompatiblePhoneModel tip(parent);
    // The result of DoModal does not matter: however the tip is closed, the model stays refused.
    tip.DoModal();
    return false;
}
