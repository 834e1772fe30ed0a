#include "app/ui/small_animate_dialog.h"

namespace skin = vexa::app::small_animate_skin;

CSmallAnimateDialog::CSmallAnimateDialog(CWnd* parent) : CWaitDialog(564, parent) {}

const wchar_t* CSmallAnimateDialog::BackgroundStyle(int variant) {
    switch (variant) {
        case 1:
            return L"style_small_Animate_dialog_bkg_1";
        case 2:
            return L"style_small_Animate_dialog_bkg_2";
        default:
            return L"style_small_Animate_dialog_bkg_3";
    }
}

BOOL CSmallAnimateDialog::OnInitDialog() {
    CWaitDialog::OnInitDialog();
    IPlugin* root = BindLayout(skin::kLayout);
    if (!root) {
        return FALSE;
    }
    const wchar_t* style = BackgroundStyle(m_nBkgStyle);
    root->SetStyle(style);
    if (!CreateAnimation(style)) {
        return FALSE;
    }
    RunAnimation();
    if (m_rcPlace.IsEmpty()) {
        PlaceOver(root, ReferenceRect(GetParent()));
    } else {
        MoveWindow(m_rcPlace);
    }
    SetCapture();
    return TRUE;
}
