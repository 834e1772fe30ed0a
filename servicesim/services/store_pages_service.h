// The app store's web pages that the program shows: the store's home, apps and games pages,
// a product page ("/ProductDetail.aspx?productid=<id>") and the guess-you-like page of an
// app ("/pcsuite/guess.html?package=<package>") and the recommendations. Each page offers what the
// program answers to: download links with the scheme "tivolaapp://" (one of them of three items, of
// which only the first names a download), elements "安装", "下载中..", "免费下载" (a title) and
// "批量安装", a login button calling `window.external.HostLoginDialog()`, the script
// function "pc_logout", a link to a product page and a link to the same pages under a
// second origin ("localhost" in place of "127.0.0.1"). Every page shows the address it was
// asked for, so that tests see the parameters the program added.
#pragma once

#include <string>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

inline constexpr char kStoreHomePagePath[] = "/pcsuite/home.html";
inline constexpr char kStoreAppsPagePath[] = "/pcsuite/apps.html";
inline constexpr char kStoreGamesPagePath[] = "/pcsuite/games.html";
inline constexpr char kStoreGuessPagePath[] = "/pcsuite/guess.html";
inline constexpr char kStoreProductPagePath[] = "/ProductDetail.aspx";
// The recommendations of the home page: the store page with links to the store's hot apps and
// hot games (the first written in upper case) and to a product page of the second origin.
inline constexpr char kStoreRecommendPagePath[] = "/pcsuite/recommend.html";
// The product the pages' download links name (a sample product of the store service).
inline constexpr int kStorePagesProductId = 1003;

class StorePagesService {
  public:
    void Register(ServiceRoutes& routes);

    // The "tivolaapp://" item that downloads the sample product from the simulator at `base`.
    static std::string DownloadItem(const std::string& base, int productId);
    // The page's HTML for a request.
    static std::string Page(const std::string& title, const ServiceRequest& request,
                            const std::string& moreLinks = {});
};

}  // namespace vexa::servicesim
