// Which of the phone's installed apps the app store offers a newer version of: asked right
// after every load of the phone's app list, and kept, one store product per package, for the
// app lists, the upgrade list and the update cache.
//
// The products are the store client library's and are freed only by it. The map is written
// on the page-data loader thread and read on the UI thread; every access takes its lock.
#pragma once

#include <string>

struct StoreProduct;
namespace vexa {
class Appakg;
}

// The API level of an Android release text ("4.0.4" gives 14); 8 for releases it does not
// know, also newer ones.
int ApiLevelOfRelease(const std::wstring& release);

class AppUpgradeInfo {
  public:
    // False without a connected phone session or when the device-operation guard refuses;
    // true after a check, whether the store answered or not. Empties the kept products and
    // the update cache first.
    static bool RunUpgradeCheck();
    static void FreeProducts();
    // The kept product of the package; null when none.
    static StoreProduct* FindProduct(const std::wstring& package);
    static StoreProduct* FindProductForApp(const vexa::Appakg* app);
    // Frees the package's product and takes the app out of the update cache.
    static void DropProduct(const wchar_t* package);
    // Keeps the product for the package; an older product of that package is freed.
    static void KeepProduct(const std::wstring& package, StoreProduct* product);
    static int ProductCount();
};
