// The store requests against the simulated store: the bodies as the store receives them,
// how each reply is read, and the store's misbehaviour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "servicesim/services/store_cipher.h"
#include "store/tests/store_fixture.h"

namespace vexa::test {
namespace {

using namespace servicesim;

// Five tabs and a blank, which stand between the elements of the theme and download bodies. They
// are part of the exact text compared below.
const std::string kSeparator = "\t\t\t\t\t ";

// The upgrade check of a list: its products, the result, and the query for inspection.
class StoreRequests : public StoreTest {
  protected:
    // The query and its products are freed first, while the library is still initialized; the base
    // class then cleans it up.
    void TearDown() override {
        FreeQuery();
        StoreTest::TearDown();
    }

    // The first product creates the query. The returned pointer stays on the query's list and is
    // freed by FreeQuery, so tests must not free it.
    StoreProduct* Add(const char* package, int kind = kStoreUpgradeProduct, int versionCode = 1) {
        if (!query_) {
            query_ = tv_alloc_upgrade();
            query_->version = 1;
            query_->uid = -1;
        }
        StoreProduct* product = Product(package, kind, versionCode);
        tv_upgrade_append_product(query_, product);
        return product;
    }
    // The sample phone's apps, one of them entered for details only.
    void AddSamplePhone() {
        for (const char* package : {"com.android.phone", "com.android.browser", "org.sample.notes",
                                    "net.example.sudoku"}) {
            Add(package);
        }
        Add("org.sample.weather", kStoreDetailProduct);
    }
    // Needs a query, so Add must have run before. A name that is not on the list gives null.
    StoreProduct* Find(const char* package) const {
        for (StoreProduct* product = query_->products; product; product = product->next) {
            if (product->packageName && std::string(product->packageName) == package) {
                return product;
            }
        }
        return nullptr;
    }
    void FreeQuery() {
        if (!query_) {
            return;
        }
        for (StoreProduct* product = query_->products; product;) {
            // The successor is read before the product that holds it is freed.
            StoreProduct* next = product->next;
            tv_free_product(product);
            product = next;
        }
        tv_free_upgrade(query_);
        // With the pointer cleared, the next Add starts a new list and a second FreeQuery does
        // nothing.
        query_ = nullptr;
    }

    StoreUpgradeQuery* query_ = nullptr;
};

// Sends one request of each type with known arguments, then compares the logged bodies as whole
// strings, so that a change in order, spacing or a fixed value shows up.
TEST_F(StoreRequests, BodiesAreSentCharacterForCharacter) {
    StoreUpgradeQuery* query = tv_alloc_upgrade();
    query->version = 1;
    query->screenA = 800;
    query->screenB = 480;
    query->platform = 15;
    query->uid = -1;
    query->systemType = 3;
    tv_set_imei(query, "");
    tv_set_mobileName(query, "VEXA CellPhone");
    StoreProduct* upgrade = Product("org.sample.notes", kStoreUpgradeProduct, 12);
    StoreProduct* detail = Product("org.sample.weather", kStoreDetailProduct, 3);
    tv_upgrade_append_product(query, upgrade);
    // The detail product is on the list, but the expected body names just the upgrade product.
    tv_upgrade_append_product(query, detail);
    tv_check_upgrade(query);
    EXPECT_EQ(Bodies(kStoreCheckUpgradePath),
              std::vector<std::string>{
                  "<request version=\"1\" screen_size=\"800#480\" platform=\"15\" uid=\"-1\" "
                  "system_type=\"3\" imei=\"\" mobile_name=\"VEXA CellPhone\"><products>"
                  "<product package_name=\"org.sample.notes\" version_code=\"12\"/>"
                  "</products></request>"});
    tv_free_product(upgrade);
    tv_free_product(detail);
    tv_free_upgrade(query);

    StoreProduct* product = tv_alloc_product();
    product->kind = kStoreDetailProduct;
    product->pId = 1003;
    tv_get_package_info(product);
    tv_free_product(product);
    wchar_t* text = nullptr;
    std::int32_t total = 0;
    tv_detail_theme(7001, &text);
    std::free(text);
    // The arguments are start position 20 and page size 10. The two values differ so that swapping
    // them would show in the body.
    tv_load_themes(20, 10, &total, &text);
    std::free(text);
    tv_search_themes(L"星空", &total, &text);
    std::free(text);
    char address[1024];
    tv_download_url(7001, address, sizeof(address));

    // Both calls use the same path with different bodies: the theme variant has separators between
    // its elements and the product variant has none.
    EXPECT_EQ(Bodies(kStoreProductDetailPath),
              (std::vector<std::string>{
                  "<request local_version=\"-1\"><p_id>1003</p_id><uid>-1</uid><imei></imei>"
                  "<source_code>1032</source_code><position>0</position></request>",
                  "<request local_version=\"-1\">" + kSeparator +
                      "<p_id>7001</p_id><uid>-1</uid><imei></imei>" + kSeparator +
                      "<source_code>1032</source_code><position>0</position></request>"}));
    EXPECT_EQ(Bodies(kStoreThemeListPath),
              std::vector<std::string>{
                  "<request local_version=\"-1\">" + kSeparator +
                  "<code>114</code><size>10</size><start_position>20</start_position>" +
                  kSeparator + "<mobile_name>Q482</mobile_name><theme_version>3</theme_version>" +
                  kSeparator + "<category_id>7</category_id><os_version>10</os_version>" +
                  kSeparator + "<is_free>1</is_free><has_category>0</has_category>" + kSeparator +
                  "<orderby>1</orderby></request>"});
    // A search has no paging arguments: it asks for 100 entries from position 0. The keyword is
    // sent as UTF-8, three bytes for each of its two characters.
    EXPECT_EQ(Bodies(kStoreThemeSearchPath),
              std::vector<std::string>{
                  "<request local_version=\"1\">" + kSeparator +
                  "<code>114</code><size>100</size><start_position>0</start_position>" +
                  kSeparator + "<mobile_name>Q482</mobile_name><theme_version>3</theme_version>" +
                  kSeparator + "<category_id>10</category_id><platform>10</platform>" + kSeparator +
                  "<is_free>1</is_free><has_category>0</has_category>" + kSeparator +
                  "<keyword>\xE6\x98\x9F\xE7\xA9\xBA</keyword></request>"});
    EXPECT_EQ(Bodies(kStoreDownloadStatusPath),
              std::vector<std::string>{
                  "<request local_version=\"1\">" + kSeparator + "<p_id>7001</p_id>" + kSeparator +
                  "<imei>00000000</imei>" + kSeparator + "<source_code>1135</source_code>" +
                  kSeparator + "<channel>6</channel>" + kSeparator + "<model>Q482</model>" +
                  kSeparator + "<os_version>2.3.6</os_version>" + kSeparator +
                  "<click_index>10</click_index>" + kSeparator + "</request>"});
}

// Without escaping, the quote in the imei would end its attribute and the rest would be read as
// new elements.
TEST_F(StoreRequests, TextsFromOutsideAreEscapedInTheBodies) {
    StoreUpgradeQuery* query = tv_alloc_upgrade();
    tv_set_imei(query, "1\"/><x a=\"");
    tv_set_mobileName(query, "A&B");
    StoreProduct* product = Product("a'b<c>&d", kStoreUpgradeProduct);
    tv_upgrade_append_product(query, product);
    tv_check_upgrade(query);
    const auto bodies = Bodies(kStoreCheckUpgradePath);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("imei=\"1&quot;/&gt;&lt;x a=&quot;\" mobile_name=\"A&amp;B\""),
              std::string::npos)
        << bodies[0];
    // The package name holds the characters that attribute text may need escaped, the apostrophe
    // included.
    EXPECT_NE(bodies[0].find("package_name=\"a&apos;b&lt;c&gt;&amp;d\""), std::string::npos);
    tv_free_product(product);
    tv_free_upgrade(query);

    std::int32_t total = 0;
    wchar_t* text = nullptr;
    // In element text, the closing tag inside the keyword must reach the store as characters and
    // not as markup.
    tv_search_themes(L"</keyword><code>1</code>&", &total, &text);
    std::free(text);
    const auto searches = Bodies(kStoreThemeSearchPath);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_NE(
        searches[0].find("<keyword>&lt;/keyword&gt;&lt;code&gt;1&lt;/code&gt;&amp;</keyword>"),
        std::string::npos)
        << searches[0];
    // A keyword longer than the store takes is refused without a request.
    EXPECT_FALSE(tv_search_themes(std::wstring(707, L'k').c_str(), &total, &text));
    // The count is still 1 from the search above, so the keyword of 707 characters was not sent.
    EXPECT_EQ(Bodies(kStoreThemeSearchPath).size(), 1u);
}

// Of the five products, the browser, the weather app and the sudoku game are marked; the phone app
// and the notes app are not.
TEST_F(StoreRequests, TheUpgradeCheckMarksTheOfferedProducts) {
    AddSamplePhone();
    EXPECT_EQ(tv_check_upgrade(query_), 3);
    const std::string base = services_.BaseAddress();

    const StoreProduct* browser = Find("com.android.browser");
    // The two values run opposite ways: upgradable "0" in the store's reply marks an offered
    // upgrade, which sets the record's field to 1.
    EXPECT_EQ(browser->upgradable, 1);
    EXPECT_EQ(browser->pId, 1001);
    // The version code entered by the caller, 1, is overwritten with the offered one, so code that
    // needs the installed version must keep it elsewhere.
    EXPECT_EQ(browser->versionCode, 900);
    EXPECT_STREQ(browser->versionName, "9.0.0");
    EXPECT_STREQ(browser->appName, "\xE4\xAF\xC0\xC0\xC6\xF7");  // 浏览器 in GBK
    EXPECT_EQ(browser->fileSize, 2457600);
    EXPECT_EQ(std::string(browser->iconUrl), base + "/store/icon/1001.png");
    // The reply carries this address enciphered; the record holds it deciphered with the pass
    // phrase from the settings.
    EXPECT_EQ(std::string(browser->fileUrl), base + "/store/apk/com.android.browser.apk");
    // Offered with upgradable "1": not an upgrade; left as it was.
    const StoreProduct* notes = Find("org.sample.notes");
    // A product that is not marked keeps its other fields too: the id stays 0 and the address
    // null.
    EXPECT_EQ(notes->upgradable, 0);
    EXPECT_EQ(notes->pId, 0);
    EXPECT_EQ(notes->fileUrl, nullptr);
    EXPECT_EQ(Find("com.android.phone")->upgradable, 0);
    // A product of kind 1 is not asked about but still matched and counted.
    const StoreProduct* weather = Find("org.sample.weather");
    EXPECT_EQ(weather->upgradable, 1);
    EXPECT_EQ(std::string(weather->fileUrl),
              base + "/store/apk/org.sample.weather.apk?from=pc&v=500");
    // The request did not name this product, so the mark came from matching the reply against the
    // whole list.
    EXPECT_EQ(Bodies(kStoreCheckUpgradePath)[0].find("org.sample.weather"), std::string::npos);
}

TEST_F(StoreRequests, WithoutThePassPhraseAddressesAreEmptyAndTheCheckCompletes) {
    // The settings are rewritten after tv_initialize and still take effect, because they are read
    // for each request.
    WriteStoreSettings("");
    AddSamplePhone();
    EXPECT_EQ(tv_check_upgrade(query_), 3);
    // The address is an empty string here, not null. A marked product can thus lack a usable
    // address, which callers have to test for.
    EXPECT_STREQ(Find("com.android.browser")->fileUrl, "");
    // The fields that are not enciphered are read as usual.
    EXPECT_EQ(Find("com.android.browser")->versionCode, 900);
}

TEST_F(StoreRequests, TheUpgradeCheckAnswersStatusAndBrokenRepliesApart) {
    const struct {
        StoreAnswer answer;
        std::int32_t result;
    } cases[] = {
        {StoreAnswer::kStatus500, -1},  // even with a valid store reply
        {StoreAnswer::kHtmlPage, 0},
        {StoreAnswer::kOwnDeclaration, 3},  // read as it stands
        {StoreAnswer::kSample, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Each case starts with a new list, since marks left by an earlier case would be counted
        // again.
        FreeQuery();
        AddSamplePhone();
        Store().SetAnswer(c.answer);
        EXPECT_EQ(tv_check_upgrade(query_), c.result);
    }
    // Not well-formed, or no store at all.
    FreeQuery();
    AddSamplePhone();
    // The text holds "<response" and so passes the first test, but it breaks off inside a tag and
    // cannot be parsed. That gives 0 and leaves the products unmarked.
    Store().SetReply(kStoreCheckUpgradePath, "<response><products><product");
    EXPECT_EQ(tv_check_upgrade(query_), 0);
    EXPECT_EQ(Find("com.android.browser")->upgradable, 0);
    // With the simulator stopped the transfer itself fails, which is reported as -1 and so can be
    // told from an unreadable reply.
    services_.Stop();
    EXPECT_EQ(tv_check_upgrade(query_), -1);
}

// Both products of the reply are offered, so any looser match than the exact name would raise the
// count above 1.
TEST_F(StoreRequests, ProductsAreMatchedByTheirExactPackageName) {
    Store().SetReply(kStoreCheckUpgradePath,
                     "<response><products>"
                     "<product package_name=\"a'b\" upgradable=\"0\" p_id=\"1\"/>"
                     "<product package_name=\"other\" upgradable=\"0\" p_id=\"2\"/>"
                     "</products></response>");
    StoreProduct* apostrophe = Add("a'b");
    // Pasted unescaped into an XPath condition, this name would close the quoted text and match
    // the offered products. It has to be compared as plain text.
    StoreProduct* crafted = Add("x' or @upgradable='0");
    // "othe" is the start of "other" and must not match it.
    StoreProduct* prefix = Add("othe");
    EXPECT_EQ(tv_check_upgrade(query_), 1);
    EXPECT_EQ(apostrophe->pId, 1);
    EXPECT_EQ(crafted->upgradable, 0);
    EXPECT_EQ(prefix->upgradable, 0);
}

// The upgrade check gives -1 for this same answer, while the details are read from the body
// whatever its status.
TEST_F(StoreRequests, ProductDetailsAreReadWhateverTheStatus) {
    StoreProduct* product = tv_alloc_product();
    product->kind = kStoreDetailProduct;
    product->pId = 1003;
    Store().SetAnswer(StoreAnswer::kStatus500);
    EXPECT_TRUE(tv_get_package_info(product));
    EXPECT_STREQ(product->packageName, "org.sample.weather");
    EXPECT_STREQ(product->versionName, "5.0");
    EXPECT_EQ(product->versionCode, 500);
    // The size is kept in the store's unit of 1024 bytes; tv_get_package_infomation is the
    // function that converts it.
    EXPECT_EQ(product->fileSize, 3072);
    // Several permissions are joined into one text with ';' between them.
    EXPECT_STREQ(product->permissions,
                 "android.permission.INTERNET;android.permission.ACCESS_FINE_LOCATION");

    // A reply without a product element: true, the product unchanged.
    product->pId = 4242;
    EXPECT_TRUE(tv_get_package_info(product));
    // The id was changed to one the store does not know, but the record still describes the
    // earlier product. True alone does not show that the fields are new.
    EXPECT_STREQ(product->packageName, "org.sample.weather");

    // The HTML page has no "<response" and is refused before parsing.
    Store().SetAnswer(StoreAnswer::kHtmlPage);
    EXPECT_FALSE(tv_get_package_info(product));
    Store().SetAnswer(StoreAnswer::kSample);
    // This reply passes that first test and fails in the parser, as its elements are not closed.
    Store().SetReply(kStoreProductDetailPath, "<response><product name='x'>");
    EXPECT_FALSE(tv_get_package_info(product));
    // The name 'x' of the broken reply was not taken over.
    EXPECT_STREQ(product->appName, "\xCC\xEC\xC6\xF8\xD4\xA4\xB1\xA8");
    tv_free_product(product);
}

// The value is searched for in the text of the reply, so the reply need not be well-formed XML.
TEST_F(StoreRequests, DownloadAddressesComeFromTheRawReply) {
    char address[1024] = "";
    EXPECT_TRUE(tv_download_url(7001, address, sizeof(address)));
    EXPECT_EQ(std::string(address),
              services_.BaseAddress() + "/store/theme/7001.theme?from=pc&channel=6&model=Q482");

    // The cases cover &amp; turned back into '&', an attribute whose name merely ends in "url", a
    // value without its closing quote, an empty value, and text that is not XML.
    const struct {
        const char* reply;
        const char* address;  // null: false
    } cases[] = {
        {"<response><d file_url=\"http://a/?x=1&amp;y=2&amp;z=3\"/></response>",
         "http://a/?x=1&y=2&z=3"},
        {"<response><d url=\"http://a/\"/></response>", nullptr},
        {"<response><d file_url=\"http://a/", nullptr},
        {"<response><d file_url=\"\"/></response>", nullptr},
        {"not xml at all file_url=\"http://b/\"", "http://b/"},
    };
    for (const auto& c : cases) {
        Store().SetReply(kStoreDownloadStatusPath, c.reply);
        // The buffer is reset for each case so that a failed call can be seen to leave it
        // untouched.
        std::strcpy(address, "old");
        EXPECT_EQ(tv_download_url(1, address, sizeof(address)), c.address != nullptr) << c.reply;
        EXPECT_STREQ(address, c.address ? c.address : "old");
    }
    // A value that does not fit the buffer fails and leaves the buffer alone.
    Store().SetReply(kStoreDownloadStatusPath, "<r file_url=\"http://a/bcdef\"/>");
    std::strcpy(address, "old");
    // The address has 14 characters, and the size must include the terminator: 14 is one too small
    // and 15 is enough.
    EXPECT_FALSE(tv_download_url(1, address, 14));
    EXPECT_STREQ(address, "old");
    EXPECT_TRUE(tv_download_url(1, address, 15));
    EXPECT_STREQ(address, "http://a/bcdef");
}

// The call makes two exchanges, one for the address and one for the name, and needs both to
// succeed.
TEST_F(StoreRequests, ThemeInformationIsTheAddressAndTheName) {
    char address[1024] = "";
    char name[256] = "";
    EXPECT_TRUE(tv_get_theme_info(7001, address, sizeof(address), name, sizeof(name)));
    EXPECT_STREQ(name, "\xCB\xAE\xC4\xAB\xC9\xBD\xCB\xAE");  // 水墨山水 in GBK
    EXPECT_EQ(Bodies(kStoreDownloadStatusPath).size(), 1u);

    // Over-long values fail in place of overflowing the caller's buffers.
    Store().SetAnswer(StoreAnswer::kLongAttribute);
    std::strcpy(address, "old");
    std::strcpy(name, "old");
    // The address is too long for 1024 bytes, so the call fails at its first step and neither
    // buffer changes.
    EXPECT_FALSE(tv_get_theme_info(7001, address, sizeof(address), name, sizeof(name)));
    EXPECT_STREQ(address, "old");
    char longAddress[4096];
    // With 4096 bytes the address fits. This shows that the failure of the next call comes from
    // the name, which is too long for 256 bytes.
    EXPECT_TRUE(tv_download_url(7001, longAddress, sizeof(longAddress)));
    EXPECT_FALSE(tv_get_theme_info(7001, longAddress, sizeof(longAddress), name, sizeof(name)));
    EXPECT_STREQ(name, "old");
    std::int64_t size = 0;
    // The address comes from the link and fits, so here too it is the name that fails.
    EXPECT_FALSE(tv_get_package_infomation(L"tivolaapp://aHR0cDovL2EvYmMuYXBr/x?id=1003", address,
                                           sizeof(address), name, sizeof(name), &size));
    EXPECT_STREQ(name, "old");

    // No name without the product element.
    Store().SetAnswer(StoreAnswer::kSample);
    // The download address is still found for this id; the call fails because the details hold no
    // name.
    EXPECT_FALSE(tv_get_theme_info(4242, address, sizeof(address), name, sizeof(name)));
}

TEST_F(StoreRequests, ThemeListsHandOutTheirReplyText) {
    // A count that no reply would give, so the 3 below must have been written by the call.
    std::int32_t total = -5;
    wchar_t* text = nullptr;
    // An assertion that ends the test, because the text is used right after it and is valid only
    // on success.
    ASSERT_TRUE(tv_load_themes(0, 20, &total, &text));
    EXPECT_EQ(total, 3);
    const std::wstring list(text);
    std::free(text);
    // The text begins with an XML declaration followed directly by the response element, so the
    // caller can parse it as a document of its own.
    EXPECT_TRUE(list.starts_with(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<response"));
    EXPECT_NE(list.find(L"水墨山水"), std::wstring::npos);

    ASSERT_TRUE(tv_search_themes(L"星空", &total, &text));
    EXPECT_EQ(total, 1);
    std::free(text);

    // Without total_size the count stays; without a products element the list fails.
    Store().SetReply(kStoreThemeListPath, "<response><products></products></response>");
    total = 17;
    // The call succeeds without writing the count, so callers should set a starting value
    // themselves.
    ASSERT_TRUE(tv_load_themes(0, 20, &total, &text));
    EXPECT_EQ(total, 17);
    std::free(text);
    Store().SetReply(kStoreThemeListPath, "<response/>");
    // The pointer still holds the freed text of the last call. Clearing it makes the check below
    // meaningful and avoids a stale value.
    text = nullptr;
    EXPECT_FALSE(tv_load_themes(0, 20, &total, &text));
    // No text is handed out on failure, so there is nothing to free.
    EXPECT_EQ(text, nullptr);

    // A reply with its own declaration gets no second one.
    Store().SetAnswer(StoreAnswer::kOwnDeclaration);
    ASSERT_TRUE(tv_detail_theme(7001, &text));
    const std::wstring detail(text);
    std::free(text);
    // The response element must follow the first declaration at once, which leaves no room for a
    // second one.
    EXPECT_TRUE(detail.starts_with(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<response"));
    Store().SetAnswer(StoreAnswer::kHtmlPage);
    EXPECT_FALSE(tv_detail_theme(7001, &text));
}

// The fixture sets the time limit to 2 seconds, which bounds each of the two calls.
TEST_F(StoreRequests, AStoreThatDoesNotAnswerIsGivenUpAfterTheTimeLimit) {
    AddSamplePhone();
    services_.Faults().Set({Fault::kStall, "/MobileAPI/"});
    // A request that times out counts as a failed transfer, hence -1 and not 0.
    EXPECT_EQ(tv_check_upgrade(query_), -1);
    char address[1024];
    EXPECT_FALSE(tv_download_url(7001, address, sizeof(address)));
    services_.Faults().Clear();
}

TEST_F(StoreRequests, CleanupWhileARequestRunsLeavesThatRequestWhole) {
    services_.Faults().Set({Fault::kStall, kStoreDownloadStatusPath});
    // The stalled answer breaks off when released; what matters is that the request ends
    // without harm although the library was cleaned up under it.
    std::thread request([&] {
        char address[1024];
        tv_download_url(7001, address, sizeof(address));
    });
    // Waits until the simulator has logged the request, so that the cleanup below really happens
    // while it is running.
    ASSERT_TRUE(services_.Log().WaitForCount(1, std::chrono::seconds(5)));
    // Cleanup, a new start and another cleanup run in a row, so the pending request lives through
    // a change of the library's state in both directions.
    tv_cleanup();
    tv_initialize();
    tv_cleanup();
    // Ending the stall lets the pending request finish, so that the join does not have to wait for
    // the time limit.
    services_.Faults().Clear();
    request.join();
    char address[1024];
    // A request made after the last cleanup works without another tv_initialize.
    EXPECT_TRUE(tv_download_url(7001, address, sizeof(address)));
}

}  // namespace
}  // namespace vexa::test
