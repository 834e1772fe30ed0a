// The apps page's batch operations on the phone's apps.
#include "app/apps/page/app_page.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"

namespace {

constexpr wchar_t kSourceName[] = L"AppPageBatch";

vexa::Appakg* FindInstalledApp(vexa::TAppakgSystem& apps, const std::wstring& package) {
    for (int i = 0; i < apps.GetCount(); ++i) {
        vexa::Appakg* app = apps.GetAt(i);
        if (app && package == app->GetPackage()) {
            return app;
        }
    }
    return nullptr;
}

}  // namespace

void CAppPage::UninstallPackages(const std::vector<std::wstring>& packages) {
    int installing = 0;
    if (CWnd* frame = AfxGetMainWnd()) {
        frame->SendMessage(vexa::VM_QUERY_INSTALLING, reinterpret_cast<WPARAM>(&installing),
                           reinterpret_cast<LPARAM>(this));
    }
    if (installing != 0) {
        return;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TAppakgSystem* apps =
        session && session->IsConnected() ? session->GetAppakgSystem() : nullptr;
    if (!operation || !apps) {
        return;
    }
    SetDeviceBusyState(vexa::kDeviceUninstallingApps);
    for (const std::wstring& package : packages) {
        vexa::Appakg* app = FindInstalledApp(*apps, package);
        if (!app || app->GetType() != vexa::Appakg::kUser) {
            continue;  // the phone's own apps are never uninstalled
        }
        // The list rows point at the package, which a successful uninstall frees.
        userList_.RemoveAppItem(package);
        upgradeList_.RemoveAppItem(package);
        if (!apps->UninstallApk(app)) {
            userList_.AddApp(app);
            if (upgradeList_.ListKind() == kUpgradableApps) {
                upgradeList_.AddApp(app);
            }
            break;
        }
    }
    SetDeviceBusyState(vexa::kDeviceIdle);
    UpdateListCounts();
}
