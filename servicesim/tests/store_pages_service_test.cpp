// The store's web pages: each page names the address it was asked for, and offers the download
// links, buttons and the login call the program answers to.
#include <httplib.h>

#include <gtest/gtest.h>

#include "servicesim/service_simulator.h"
#include "servicesim/services/store_cipher.h"

namespace vexa::servicesim {
namespace {

TEST(StorePagesService, ServesEachPageWithItsLinksAndTheAddressAskedFor) {
    ServiceSimulator services;
    ASSERT_TRUE(services.Start());
    httplib::Client client("127.0.0.1", services.Port());
    const std::string item = StorePagesService::DownloadItem(services.BaseAddress(), 1003);
    EXPECT_EQ(item, "tivolaapp://" +
                        Base64Encode(services.BaseAddress() + "/store/apk/org.sample.weather.apk") +
                        "/x?id=1003");
    for (const char* path : {kStoreHomePagePath, kStoreAppsPagePath, kStoreGamesPagePath,
                             kStoreGuessPagePath, kStoreProductPagePath}) {
        const std::string target = std::string(path) + "?a=%3Cb%3E&tivola-token=t";
        const auto page = client.Get(target);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        const std::string& html = page->body;
        EXPECT_NE(html.find(item + ";"), std::string::npos) << path;  // the three-item link
        EXPECT_NE(html.find("title=\"免费下载\""), std::string::npos) << path;
        EXPECT_NE(html.find(">批量安装<"), std::string::npos) << path;
        EXPECT_NE(html.find("window.external.HostLoginDialog()"), std::string::npos) << path;
        EXPECT_NE(html.find("function pc_logout()"), std::string::npos) << path;
        EXPECT_NE(html.find("http://localhost:" + std::to_string(services.Port())),
                  std::string::npos)
            << path;
        // The address as sent, escaped.
        EXPECT_NE(html.find(std::string(path) + "?a=%3Cb%3E&amp;tivola-token=t"), std::string::npos)
            << path;
    }
    const auto missing = client.Get("/pcsuite/none.html");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace vexa::servicesim
