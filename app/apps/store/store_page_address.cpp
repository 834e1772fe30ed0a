#include "app/apps/store/store_page_address.h"

#include "app/apps/store/store_links.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace vexa::apps::store {

bool AppendMobileNameParam(std::wstring& out, const std::wstring& address) {
    out = address;
    IConnectionManager* bridge = korGetBridge();
    TSession* session = bridge ? bridge->GetSession() : nullptr;
    if (session == nullptr || !session->IsConnected()) {
        return false;
    }
    TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
    const wchar_t* model = info ? info->GetDeviceType() : nullptr;
    if (model == nullptr || *model == L'\0') {
        return false;
    }
    out = WithMobileName(address, model);
    return true;
}

void PostStoreDownload(const std::wstring& item) {
    ActionParams params;
    params.SetString("tivola_uri", item);
    params.SetString("task_type", L"package");
    g_pActionManager.Post("add_tivola_task", &params);
}

}  // namespace vexa::apps::store
