// libtivola: the client of the maker's app store web service. It asks the store which
// installed apps have a newer version, for the details of one product, and for the download
// address and name of a store theme.
//
// The two records are allocated, changed (texts only through the tv_set_ functions) and
// freed by the library; the caller writes their numeric fields and reads the rest. Every
// text of a record is a NUL-terminated text in the ANSI code page (GBK). The reply texts
// that tv_load_themes, tv_search_themes and tv_detail_theme hand out are the caller's: it
// releases them with free().
//
// Where the store is: [<UrlType>] StoreServer of the settings file (libQLM); the pass phrase
// of the enciphered download addresses: [<UrlType>] FileUrlPassPhrase; the longest a request
// may take: [tivola] RequestTimeLimit in seconds (30 when not set).
//
// Requests may run on several threads at once; the records are used by one thread at a time.
#pragma once

#include <cstdint>

#define TIVOLA_API __attribute__((visibility("default")))

struct StoreProduct {
    StoreProduct* next;  // next product of a query's list; null at the tail
    std::int32_t pId;    // store product id
    // 1: the target of a detail request; 2: an entry of an upgrade check.
    std::int32_t kind;
    char* packageName;
    std::int32_t versionCode;  // installed version code before a check, the store's after
    char* versionName;
    char* appName;
    std::int32_t fileSize;  // as the store reports it (the detail reply: units of 1024 bytes)
    char* fileUrl;          // plain download address
    char* iconUrl;
    char* permissions;
    std::uint8_t upgradable;  // 1 when the last upgrade reply offered a newer version
};

struct StoreUpgradeQuery {
    std::uint8_t version;
    std::uint16_t screenB;  // the smaller screen dimension
    std::uint16_t screenA;  // the larger screen dimension
    std::uint8_t platform;  // Android API level
    std::int32_t uid;
    std::uint8_t systemType;
    char* imei;              // set with tv_set_imei
    char* mobileName;        // set with tv_set_mobileName
    StoreProduct* products;  // head of the list; the products are not owned by the query
};

enum StoreProductKind { kStoreDetailProduct = 1, kStoreUpgradeProduct = 2 };

extern "C" {

// Forgets the proxy; starts the HTTP client's global state on its first call. Always true.
TIVOLA_API bool tv_initialize();
// Forgets the proxy. The HTTP client's global state lasts until the process ends, so that
// requests running on other threads are never cut from under it.
TIVOLA_API void tv_cleanup();
// "host:port" and "user:password" of an HTTP proxy for every later request; null: none.
TIVOLA_API void tv_set_proxy(const char* address, const char* credentials);

TIVOLA_API StoreProduct* tv_alloc_product();
TIVOLA_API void tv_set_package(StoreProduct* product, const char* packageName);
// Frees the product alone (not its successors); null is ignored.
TIVOLA_API void tv_free_product(StoreProduct* product);

TIVOLA_API StoreUpgradeQuery* tv_alloc_upgrade();
// Appends the product at the tail of the list; its next becomes null.
TIVOLA_API void tv_upgrade_append_product(StoreUpgradeQuery* query, StoreProduct* product);
TIVOLA_API void tv_set_imei(StoreUpgradeQuery* query, const char* imei);
TIVOLA_API void tv_set_mobileName(StoreUpgradeQuery* query, const char* mobileName);
// Frees the query; the products of its list stay alive. Null is ignored.
TIVOLA_API void tv_free_upgrade(StoreUpgradeQuery* query);

// Asks the store about every product of kind 2 and marks the offered upgrades. The number
// of marked products in the list; 0 when the reply is no store reply; -1 when the transfer
// failed or the status was not 200.
TIVOLA_API std::int32_t tv_check_upgrade(StoreUpgradeQuery* query);
// Fills a product of kind 1 from the store's details of its pId; false for any other kind.
TIVOLA_API bool tv_get_package_info(StoreProduct* product);
// Sets fileUrl to the base64-decoded text; false (fileUrl kept) when it decodes to nothing.
TIVOLA_API bool tv_set_file_url(const wchar_t* base64Address, StoreProduct* product);

TIVOLA_API bool tv_load_themes(std::int32_t startPosition, std::int32_t pageSize,
                               std::int32_t* totalCount, wchar_t** replyText);
TIVOLA_API bool tv_search_themes(const wchar_t* keyword, std::int32_t* totalCount,
                                 wchar_t** replyText);
TIVOLA_API bool tv_detail_theme(std::int32_t productId, wchar_t** replyText);
// The download address of a product into the buffer of `size` bytes; false when there is
// none or it does not fit.
TIVOLA_API bool tv_download_url(std::int32_t productId, char* address, std::int32_t size);
// The download address and the name of a theme; false when either is missing or does not
// fit its buffer.
TIVOLA_API bool tv_get_theme_info(std::int32_t productId, char* address, std::int32_t addressSize,
                                  char* name, std::int32_t nameSize);
// Reads a store download link "tivolaapp://<base64 address>/...=<product id>": the address
// into the first buffer, then the app's name from the product details into the second and
// its size in bytes. False when the details cannot be read or a value does not fit.
TIVOLA_API bool tv_get_package_infomation(const wchar_t* link, char* address,
                                          std::int32_t addressSize, char* name,
                                          std::int32_t nameSize, std::int64_t* sizeBytes);
// The download address that a store download link carries, as tv_get_package_infomation
// reads it, without asking the store; false when the link carries none or it does not fit.
TIVOLA_API bool tv_get_link_address(const wchar_t* link, char* address, std::int32_t addressSize);

}  // extern "C"
