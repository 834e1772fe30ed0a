/*
 * Stores a text and copies it into a layout node as soon as that node exists.
 */
#include "app/shell/home_part_placeholders.h"

namespace skin = vexa::shell::home_part_skin;

int CHomePartPlaceholder::OnCreate() {
    IPlugin* root = BindLayout(skin::kLayout);
    if (!root) {
        return -1;
    }
    textNode_ = root->FindChild(skin::kText);
    // Text given to the constructor could only be stored while textNode_ was null; this call
    // brings it to the screen.
    SetText(text_);
    return 0;
}

void CHomePartPlaceholder::SetText(std::wstring text) {
    text_ = std::move(text);
    if (textNode_) {
        textNode_->SetText(text_.c_str());
        Plugin_Redraw(textNode_, 0);
    }
}

// ---------------------------------------------------------------------------------------

CRecommAppView::CRecommAppView()
    : CHomePartPlaceholder(L"热门推荐：将在这里显示应用商店为这部手机推荐的应用") {}

void CRecommAppView::ShowRecommendations() {
    ShowWindow(SW_SHOW);
}
