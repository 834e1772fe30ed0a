// The records and the process-wide functions of libtivola, with the simulated store as the
// peer wherever a request is (or must not be) sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "store/tests/store_fixture.h"

namespace vexa::test {
namespace {

using servicesim::kStoreCheckUpgradePath;
using servicesim::kStoreProductDetailPath;

class StoreRecords : public StoreTest {};

// The query does not own its list: whoever allocated the products frees them, before or after the
// query.
TEST_F(StoreRecords, FreesIgnoreNullAndTheQueryLeavesItsProductsAlive) {
    tv_free_product(nullptr);
    tv_free_upgrade(nullptr);

    StoreUpgradeQuery* query = tv_alloc_upgrade();
    tv_set_imei(query, "860000000000001");
    tv_set_mobileName(query, "VEXA CellPhone");
    StoreProduct* first = Product("org.sample.notes", kStoreUpgradeProduct);
    StoreProduct* second = Product("org.sample.weather", kStoreUpgradeProduct);
    tv_upgrade_append_product(query, first);
    tv_upgrade_append_product(query, second);
    // The query goes first here, and the checks below then read the products that were on its
    // list.
    tv_free_upgrade(query);
    // Under the address sanitizer a freed product would fail here.
    EXPECT_STREQ(first->packageName, "org.sample.notes");
    // The link between the products also outlives the query.
    EXPECT_EQ(first->next, second);
    EXPECT_STREQ(second->packageName, "org.sample.weather");
    // The second product is still freed by its own call, since freeing the first does not follow
    // its next pointer.
    tv_free_product(first);
    tv_free_product(second);
}

// Builds a list of four and checks each link, starting from a new query whose list is empty.
TEST_F(StoreRecords, AppendingPutsTheProductAtTheTailWithNoSuccessor) {
    StoreUpgradeQuery* query = tv_alloc_upgrade();
    EXPECT_EQ(query->products, nullptr);
    StoreProduct* products[4];
    for (StoreProduct*& product : products) {
        product = tv_alloc_product();
    }
    tv_upgrade_append_product(query, products[0]);
    EXPECT_EQ(query->products, products[0]);
    products[3]->next = products[0];  // a stale link is dropped when appended
    // The product with the stale link comes last, where a link left in place would turn the list
    // into a ring and a walk over it would not end.
    for (int i = 1; i < 4; ++i) {
        tv_upgrade_append_product(query, products[i]);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(products[i]->next, products[i + 1]);
    }
    EXPECT_EQ(products[3]->next, nullptr);
    for (StoreProduct* product : products) {
        tv_free_product(product);
    }
    tv_free_upgrade(query);
}

TEST_F(StoreRecords, TextsAreOwnedCopiesAndNullEmptiesThem) {
    StoreProduct* product = tv_alloc_product();
    char name[] = "org.sample.notes";
    tv_set_package(product, name);
    // Changing the source after the call shows that the record holds its own copy, not the
    // caller's pointer.
    name[0] = 'X';
    EXPECT_STREQ(product->packageName, "org.sample.notes");
    // Null gives a null field, not an empty string, so readers of packageName have to test for it.
    tv_set_package(product, nullptr);
    EXPECT_EQ(product->packageName, nullptr);
    tv_free_product(product);
}

// One record is used for both halves, so the kind is the only difference between the refusal and
// the success.
TEST_F(StoreRecords, DetailsAreAskedOnlyForProductsOfKindOne) {
    StoreProduct* product = tv_alloc_product();
    product->pId = 1003;
    product->kind = kStoreUpgradeProduct;
    EXPECT_FALSE(tv_get_package_info(product));
    // The empty log shows that the refusal happens before anything is sent.
    EXPECT_EQ(services_.Log().Count(), 0u);

    product->kind = kStoreDetailProduct;
    EXPECT_TRUE(tv_get_package_info(product));
    EXPECT_EQ(Bodies(kStoreProductDetailPath).size(), 1u);
    EXPECT_STREQ(product->packageName, "org.sample.weather");
    tv_free_product(product);
}

// Just version and uid are set here. The zeros for screen, platform and system type in the body
// are the values of a newly allocated query, and the unset texts are sent as empty attributes.
TEST_F(StoreRecords, AQueryWithoutImeiOrPhoneNameSendsEmptyAttributes) {
    StoreUpgradeQuery* query = tv_alloc_upgrade();
    query->version = 1;
    query->uid = -1;
    StoreProduct* detail = Product("org.sample.notes", kStoreDetailProduct);
    tv_upgrade_append_product(query, detail);
    tv_check_upgrade(query);
    // The products element leaves out the detail product, although it is on the query's list.
    const auto bodies = Bodies(kStoreCheckUpgradePath);
    ASSERT_EQ(bodies.size(), 1u);
    // Without products of kind 2 the request still goes, with an empty products element.
    EXPECT_EQ(bodies[0],
              "<request version=\"1\" screen_size=\"0#0\" platform=\"0\" uid=\"-1\" "
              "system_type=\"0\" imei=\"\" mobile_name=\"\"><products></products></request>");
    tv_free_product(detail);
    tv_free_upgrade(query);
}

TEST_F(StoreRecords, TheProxyIsUsedUntilItIsRemoved) {
    // The simulator is its own proxy: requests through it are logged as such.
    const std::string proxy = "127.0.0.1:" + std::to_string(services_.Port());
    const auto sendThroughCurrentProxy = [&] {
        // The log is cleared first so that entry 0 belongs to the request sent below.
        services_.Log().Clear();
        StoreProduct* product = tv_alloc_product();
        product->kind = kStoreDetailProduct;
        product->pId = 1003;
        EXPECT_TRUE(tv_get_package_info(product));
        tv_free_product(product);
        const auto log = services_.Log().All();
        // Without a logged request an empty one is returned, so the checks fail on its values and
        // do not read past the end of the log.
        return log.empty() ? servicesim::ServiceRequest{} : log[0];
    };
    tv_set_proxy(proxy.c_str(), "user:pa:ss");
    servicesim::ServiceRequest request = sendThroughCurrentProxy();
    EXPECT_TRUE(request.viaProxy);
    // The value is the base64 form of "user:pa:ss". The second colon belongs to the password and
    // must be passed on unchanged.
    EXPECT_EQ(request.Header("proxy-authorization"), "Basic dXNlcjpwYTpzcw==");

    // A null address removes the proxy, and the next request goes straight to the store.
    tv_set_proxy(nullptr, nullptr);
    EXPECT_FALSE(sendThroughCurrentProxy().viaProxy);

    tv_set_proxy(proxy.c_str(), nullptr);
    request = sendThroughCurrentProxy();
    EXPECT_TRUE(request.viaProxy);
    // A proxy without credentials gets no authorization header, so those of the earlier proxy must
    // be gone.
    EXPECT_EQ(request.Header("proxy-authorization"), "");
    // Initializing again drops the proxy as well, so it has to be set after tv_initialize.
    tv_initialize();
    EXPECT_FALSE(sendThroughCurrentProxy().viaProxy);

    tv_set_proxy(proxy.c_str(), nullptr);
    // Cleanup also drops the proxy, and the request that follows still succeeds without a new
    // tv_initialize.
    tv_cleanup();
    EXPECT_FALSE(sendThroughCurrentProxy().viaProxy);
}

TEST_F(StoreRecords, AFileUrlIsSetOnlyFromBase64) {
    StoreProduct* product = tv_alloc_product();
    EXPECT_TRUE(tv_set_file_url(L"aHR0cDovL2EvYi5hcGs=", product));
    EXPECT_STREQ(product->fileUrl, "http://a/b.apk");
    // The refused texts are an empty one, one with characters that do not form whole groups, one
    // of 19 symbols that lacks its padding, and one of padding alone.
    for (const wchar_t* bad : {L"", L"not base64!", L"aHR0cDovL2EvYi5hcGs", L"===="}) {
        EXPECT_FALSE(tv_set_file_url(bad, product)) << bad;
        // The address set at the start must survive each refusal.
        EXPECT_STREQ(product->fileUrl, "http://a/b.apk");
    }
    tv_free_product(product);
}

// The address has 14 characters and needs 15 bytes with its terminator, so it fits the buffer of
// 16.
TEST_F(StoreRecords, AStoreLinksAddressIsReadWithoutAskingTheStore) {
    char address[16] = "old";
    EXPECT_TRUE(tv_get_link_address(L"tivolaapp://aHR0cDovL2EvYi5hcGs=/x?id=1003", address,
                                    sizeof(address)));
    EXPECT_STREQ(address, "http://a/b.apk");
    // A link of just the 12-character scheme holds no address.
    EXPECT_FALSE(tv_get_link_address(L"tivolaapp://", address, sizeof(address)));
    EXPECT_FALSE(tv_get_link_address(nullptr, address, sizeof(address)));
    // "http://a/a-rather-long-name.apk" does not fit.
    EXPECT_FALSE(tv_get_link_address(L"tivolaapp://aHR0cDovL2EvYS1yYXRoZXItbG9uZy1uYW1lLmFwaw==/x",
                                     address, sizeof(address)));
    // The link is decoded locally: neither the successes nor the failures above asked for product
    // details.
    EXPECT_TRUE(Bodies(kStoreProductDetailPath).empty());
}

// The 15-character address encodes without padding, so the link holds no '=' at all and its
// product id becomes -1.
TEST_F(StoreRecords, AStoreLinkWithoutEqualsAsksForProductMinusOne) {
    char address[1024] = "old";
    char name[256] = "old";
    std::int64_t size = 7;
    // "aHR0cDovL2EvYmMuYXBr" is "http://a/bc.apk"; the product is unknown to the store.
    EXPECT_TRUE(tv_get_package_infomation(L"tivolaapp://aHR0cDovL2EvYmMuYXBr/detail", address,
                                          sizeof(address), name, sizeof(name), &size));
    const auto bodies = Bodies(kStoreProductDetailPath);
    ASSERT_EQ(bodies.size(), 1u);
    // The id -1 is sent to the store like any other.
    EXPECT_NE(bodies[0].find("<p_id>-1</p_id>"), std::string::npos) << bodies[0];
    EXPECT_STREQ(address, "http://a/bc.apk");
    // The reply brings no name, so the buffer keeps its text although the call succeeds.
    EXPECT_STREQ(name, "old");
    // The size is still written: 7 is replaced by the 0 of the temporary record.
    EXPECT_EQ(size, 0);

    // A known product gives its name and its size in bytes.
    EXPECT_TRUE(tv_get_package_infomation(L"tivolaapp://aHR0cDovL2EvYi5hcGs=/x?id=1003", address,
                                          sizeof(address), name, sizeof(name), &size));
    EXPECT_STREQ(address, "http://a/b.apk");
    EXPECT_STREQ(name, "\xCC\xEC\xC6\xF8\xD4\xA4\xB1\xA8");  // 天气预报 in GBK
    // The store gives 3072 units of 1024 bytes, which the function turns into 3145728 bytes.
    EXPECT_EQ(size, 3072 * 1024);
}

}  // namespace
}  // namespace vexa::test
