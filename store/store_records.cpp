// The record functions of libtivola: allocation, texts and the query's product list.
#include <cstdlib>

#include "store/owned_text.h"
#include "store/tivola.h"

using vexa::tivola::FreeText;
using vexa::tivola::ReplaceText;

extern "C" {

StoreProduct* tv_alloc_product() {
    // Zeroed memory is a valid empty record: null texts can be passed to ReplaceText and FreeText
    // at once, and the next link is null.
    return static_cast<StoreProduct*>(std::calloc(1, sizeof(StoreProduct)));
}

void tv_set_package(StoreProduct* product, const char* packageName) {
    if (product) {
        ReplaceText(product->packageName, packageName);
    }
}

// Frees this record and its texts only, not those linked behind it. Its list is not updated, so a
// query still holding it must not be walked afterwards.
void tv_free_product(StoreProduct* product) {
    if (!product) {
        return;
    }
    for (char** text : {&product->packageName, &product->versionName, &product->appName,
                        &product->fileUrl, &product->iconUrl, &product->permissions}) {
        FreeText(*text);
    }
    std::free(product);
}

StoreUpgradeQuery* tv_alloc_upgrade() {
    return static_cast<StoreUpgradeQuery*>(std::calloc(1, sizeof(StoreUpgradeQuery)));
}

void tv_upgrade_append_product(StoreUpgradeQuery* query, StoreProduct* product) {
    if (!query || !product) {
        return;
    }
    // Points at the link to fill rather than at a record, so an empty list needs no special case.
    StoreProduct** tail = &query->products;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = product;
    // Cuts any chain the product brought along, so exactly one record is added.
    product->next = nullptr;
}

void tv_set_imei(StoreUpgradeQuery* query, const char* imei) {
    if (query) {
        ReplaceText(query->imei, imei);
    }
}

void tv_set_mobileName(StoreUpgradeQuery* query, const char* mobileName) {
    if (query) {
        ReplaceText(query->mobileName, mobileName);
    }
}

void tv_free_upgrade(StoreUpgradeQuery* query) {
    if (!query) {
        return;
    }
    // The products are not freed with the query; they remain the caller's to release.
    FreeText(query->imei);
    FreeText(query->mobileName);
    std::free(query);
}

}  // extern "C"
