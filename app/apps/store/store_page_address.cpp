/*
 * Links the plain address rules to the running program: one function reads the model of the
 * connected phone, the other sends an accepted download item to the action manager. Both give up
 * quietly towards the user when something they need is absent.
 */
#include "app/apps/store/store_page_address.h"

#include "app/apps/store/package_source.h"
#include "app/apps/store/store_links.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "store/tivola.h"

namespace vexa::apps::store {

bool AppendMobileNameParam(std::wstring& out, const std::wstring& address) {
    // Set first, so that `out` is a usable address on every early return.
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
    // The item carries the package's address; one from outside the store waits for a yes.
    char address[1024] = {};
    if (!tv_get_link_address(item.c_str(), address, sizeof address)) {
        LOG_Error("[StoreDownload] A download item without an address was dropped.%s:%d", __FILE__,
                  __LINE__);
        return;
    }
    // Asked before anything is posted, so a declined package never becomes a task.
    if (!ConfirmPackageSource(vexa::text::AnsiToWide(address))) {
        return;
    }
    ActionParams params;
    // The original item is posted, not the extracted address, which serves only for the source
    // check.
    params.SetString("tivola_uri", item);
    params.SetString("task_type", L"package");
    g_pActionManager.Post("add_tivola_task", &params);
}

}  // namespace vexa::apps::store
