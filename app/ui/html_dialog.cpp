/*
 * Guards calls into a hosted page's script and gives dialogs a view they own.
 */
#include "app/ui/html_dialog.h"

int CallPageScript(IHtmlView* host, const std::wstring& name, ScriptValue* result,
                   const std::vector<ScriptValue>& arguments) {
    if (host == nullptr || !host->HasDocument() || !host->HasScriptFunction(name))
        return 0;
    // The value lands in a local first, so the caller's result stays untouched when the call
    // fails.
    ScriptValue returned;
    if (!host->InvokeScriptFunction(name, arguments, returned))
        return 0;
    if (result != nullptr)
        *result = std::move(returned);
    return 1;
}

CBaseDHtmlDialog::CBaseDHtmlDialog(std::unique_ptr<IHtmlView> view)
    : CDialog(DialogTemplate{}, nullptr), view_(std::move(view)) {}

CBaseDHtmlDialog::~CBaseDHtmlDialog() = default;

BOOL CBaseDHtmlDialog::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    // A dialog may be made with a null view.
    if (view_)
        view_->SetSilent(true);
    return result;
}
