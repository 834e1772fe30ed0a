/*
 * Asks the store library which installed packages have an upgrade and keeps the answers in one map
 * behind one lock. RunUpgradeCheck empties the map, collects the session's apps and passes them to
 * QueryStore, which builds the query, sends it and walks the returned list. Upgradable products go
 * to KeepProduct, and the rest are freed on the spot. The map owns what it holds until
 * FreeProducts, DropProduct or a newer product for the same package frees it.
 */
#include "app/shell/app_upgrade_info.h"

#include <map>
#include <mutex>
#include <vector>

#include "app/shell/update_info_cache.h"
#include "app/ui/device_operation_guard.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "platform/base/network_state.h"
#include "platform/base/text_convert.h"
#include "store/tivola.h"

namespace {

constexpr char kStoreMobileName[] = "VEXA CellPhone";

std::mutex& ProductLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, StoreProduct*>& Products() {
    static std::map<std::wstring, StoreProduct*> products;
    return products;
}

// Null covers three cases alike: no bridge, no session, or a session that is not connected.
vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge != nullptr ? bridge->GetSession() : nullptr;
    return session != nullptr && session->IsConnected() ? session : nullptr;
}

void FillQuery(vexa::TSession& session, StoreUpgradeQuery& query) {
    query.version = 1;
    query.uid = -1;
    if (vexa::TDeviceInfoSystem* device = session.GetDeviceInfoSystem()) {
        int size[2] = {0, 0};
        device->GetScreenSize(size);
        query.screenB = static_cast<std::uint16_t>(size[0]);
        query.screenA = static_cast<std::uint16_t>(size[1]);
        const wchar_t* release = device->GetAndroidVersion();
        // A missing release text is passed on as an empty one, which gives level 8.
        query.platform = static_cast<std::uint8_t>(ApiLevelOfRelease(release ? release : L""));
        int major = 0;
        int minor = 0;
        device->GetServiceVersion(&major, &minor);
        // From service version 2 on the device information names the platform type; below that, or
        // when the version stays 0, the session does.
        query.systemType = static_cast<std::uint8_t>(major >= 2 ? device->GetPlatformType()
                                                                : session.GetPlatformType());
    }
    tv_set_imei(&query, "");
    tv_set_mobileName(&query, kStoreMobileName);
}

void QueryStore(vexa::TSession& session, const std::vector<vexa::Appakg*>& apps) {
    // Leaves before the library is initialised, so there is nothing to clean up. RunUpgradeCheck
    // still returns true, with no products kept.
    if (!vexa::platform::HasNetworkConnection())
        return;
    tv_initialize();
    StoreUpgradeQuery* query = tv_alloc_upgrade();
    FillQuery(session, *query);
    for (vexa::Appakg* app : apps) {
        StoreProduct* product = tv_alloc_product();
        const wchar_t* package = app->GetPackage();
        tv_set_package(product, vexa::text::WideToAnsi(package ? package : L"").c_str());
        product->versionCode = app->GetVersionCode();
        product->kind = kStoreUpgradeProduct;
        tv_upgrade_append_product(query, product);
    }
    tv_check_upgrade(query);
    for (StoreProduct* product = query->products; product != nullptr;) {
        // The next link is read first, because the product may be freed below or handed to the
        // map, where another call can free it.
        StoreProduct* next = product->next;
        if (product->upgradable == 1) {
            AppUpgradeInfo::KeepProduct(
                product->packageName ? vexa::text::AnsiToWide(product->packageName) : L"", product);
        } else {
            tv_free_product(product);
        }
        product = next;
    }
    tv_free_upgrade(query);
    tv_cleanup();
}

}  // namespace

int ApiLevelOfRelease(const std::wstring& release) {
    // A text shorter than three characters is taken as it is, so an empty release matches nothing
    // and ends at 8.
    const std::wstring head = release.substr(0, 3);
    if (head == L"4.0")
        return 14;
    if (head == L"3.2")
        return 13;
    if (head == L"3.1")
        return 12;
    if (head == L"3.0")
        return 11;
    // The full releases must be tested before their prefix: "2.3.4" gives 10 here, while "2.3.1"
    // falls to the next test and gives 9. The same holds for "2.0.1" before "2.0".
    if (release == L"2.3.4" || release == L"2.3.3")
        return 10;
    if (head == L"2.3")
        return 9;
    if (head == L"2.2")
        return 8;
    if (head == L"2.1")
        return 7;
    if (release == L"2.0.1")
        return 6;
    if (head == L"2.0")
        return 5;
    if (head == L"1.6")
        return 4;
    if (head == L"1.5")
        return 3;
    return 8;
}

bool AppUpgradeInfo::RunUpgradeCheck() {
    if (ConnectedSession() == nullptr)
        return false;
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation)
        return false;
    // Asked again because the phone may have gone between the first check and the guard's consent.
    vexa::TSession* session = ConnectedSession();
    if (session == nullptr)
        return false;
    // Emptied only now that the check goes ahead: a refusal above leaves the earlier products in
    // place.
    FreeProducts();
    UpdateInfoCache::Reset();
    std::vector<vexa::Appakg*> apps;
    if (vexa::TAppakgSystem* system = session->GetAppakgSystem()) {
        for (int i = 0; i < system->GetCount(); ++i) {
            if (vexa::Appakg* app = system->GetAt(i))
                apps.push_back(app);
        }
    }
    QueryStore(*session, apps);
    return true;
}

void AppUpgradeInfo::FreeProducts() {
    std::lock_guard<std::mutex> lock(ProductLock());
    // Freeing and clearing happen under one lock, so no lookup can find a product that is already
    // freed.
    for (auto& [package, product] : Products())
        tv_free_product(product);
    Products().clear();
}

// The lock covers the lookup alone. The product stays the map's: callers must not free it, nor use
// it after it was dropped, replaced or emptied out.
StoreProduct* AppUpgradeInfo::FindProduct(const std::wstring& package) {
    std::lock_guard<std::mutex> lock(ProductLock());
    const auto found = Products().find(package);
    return found == Products().end() ? nullptr : found->second;
}

StoreProduct* AppUpgradeInfo::FindProductForApp(const vexa::Appakg* app) {
    if (app == nullptr || app->GetPackage() == nullptr)
        return nullptr;
    return FindProduct(app->GetPackage());
}

void AppUpgradeInfo::DropProduct(const wchar_t* package) {
    if (package == nullptr)
        return;
    {
        // The block ends the lock before the update cache is called. A package without a product
        // returns from inside it and leaves the cache alone.
        std::lock_guard<std::mutex> lock(ProductLock());
        const auto found = Products().find(package);
        if (found == Products().end())
            return;
        tv_free_product(found->second);
        Products().erase(found);
    }
    UpdateInfoCache::RemoveApp(package);
}

void AppUpgradeInfo::KeepProduct(const std::wstring& package, StoreProduct* product) {
    std::lock_guard<std::mutex> lock(ProductLock());
    // emplace changes nothing when the package is already there, so the old product can still be
    // freed before the new one takes its place. The product passed in must not be the one already
    // kept.
    auto [at, inserted] = Products().emplace(package, product);
    if (!inserted) {
        tv_free_product(at->second);
        at->second = product;
    }
}

int AppUpgradeInfo::ProductCount() {
    std::lock_guard<std::mutex> lock(ProductLock());
    return static_cast<int>(Products().size());
}
