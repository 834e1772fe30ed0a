#include "app/shell/home_part_placeholders.h"

#include "app/shell/vexa_mobile_zunaria_app.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::shell::home_part_skin;

int CHomePartPlaceholder::OnCreate() {
    IPlugin* root = BindLayout(skin::kLayout);
    if (!root) {
        return -1;
    }
    textNode_ = root->FindChild(skin::kText);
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

CMobileVersionHwnobj::CMobileVersionHwnobj()
    : CHomePartPlaceholder(L"固件升级：将在这里检查并升级手机固件") {}

const MessageMap* CMobileVersionHwnobj::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kWebOfferMessage, &CMobileVersionHwnobj::OnWebOffer)}};
    return &map;
}

void CMobileVersionHwnobj::SetHost(HWND host, UINT queryMessage, UINT pauseMessage,
                                   UINT backupMessage) {
    m_hHost = host;
    m_nQueryMessage = queryMessage;
    m_nPauseMessage = pauseMessage;
    m_nBackupMessage = backupMessage;
}

void CMobileVersionHwnobj::SetSwitchTarget(HWND target, UINT message) {
    m_hSwitchTarget = target;
    m_nSwitchMessage = message;
}

void CMobileVersionHwnobj::ShowDevice(const std::wstring& serial) {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    if (!info) {
        return;
    }
    const std::wstring key = session->IsWifi() ? info->GetDeviceId() : serial;
    std::wstring name;
    theApp.GetDeviceDisplayName(key, info->GetDeviceType(), name);
    SetText(name + L"\n固件版本：" + info->GetFirmwareVersion() + L"\n固件检查和升级将在这里提供");
}

LRESULT CMobileVersionHwnobj::OnWebOffer(WPARAM wParam, LPARAM) {
    if (const auto* path = reinterpret_cast<const std::wstring*>(wParam)) {
        LOG_Info(
            "[CMobileVersionHwnobj] A web firmware offer of %zu characters is not handled "
            "yet.%s:%d",
            path->size(), __FILE__, __LINE__);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

CRecommAppView::CRecommAppView()
    : CHomePartPlaceholder(L"热门推荐：将在这里显示应用商店为这部手机推荐的应用") {}

void CRecommAppView::ShowRecommendations() {
    ShowWindow(SW_SHOW);
}
