/*
 * Builds the store's HTML pages in memory and adds a GET route for each. A request reaches a
 * handler made in Register, which passes its title and the request to Page; Page joins style,
 * script and links, using DownloadItem for the download links and OtherOrigin for the link that
 * leaves the page's origin. The handlers capture no service object, so they work without the
 * StorePagesService that registered them.
 */
#include "servicesim/services/store_pages_service.h"

#include "platform/base/xml_escape.h"
#include "servicesim/services/download_service.h"
#include "servicesim/services/store_cipher.h"

namespace vexa::servicesim {

namespace {

// The same base under the second origin.
std::string OtherOrigin(const std::string& base) {
    std::string other = base;
    if (const auto at = other.find("127.0.0.1"); at != std::string::npos) {
        other.replace(at, 9, "localhost");
    }
    return other;
}

// The answer and the logout count are page globals, so they can be read from outside after a call.
// Without a host object that has HostLoginDialog, the answer stays null and the account line says
// that login is not possible.
constexpr char kPageScript[] = R"JS(
var loginAnswer = null;
var logoutCalls = 0;
function login() {
  loginAnswer = window.external && window.external.HostLoginDialog ?
      window.external.HostLoginDialog() : null;
  document.getElementById('account').textContent = loginAnswer === null ? '无法登录' : loginAnswer;
}
function pc_logout() {
  logoutCalls++;
  document.getElementById('account').textContent = '已退出';
}
)JS";

constexpr char kPageStyle[] = R"CSS(
body { font-family: sans-serif; margin: 12px; color: #2b2f36; }
h1 { font-size: 18px; margin: 0 0 8px 0; }
ul { list-style: none; padding: 0; margin: 0; }
li { display: inline-block; width: 150px; margin: 6px; padding: 8px; border: 1px solid #dde3ea; }
a, span { display: inline-block; margin-top: 4px; padding: 2px 8px; color: #1f72c9; }
#address { color: #8a929c; font-size: 11px; word-break: break-all; }
)CSS";

}  // namespace

// The base64 part holds the full address of the archive, the tail the product id. The archive is
// the same for every id, so only the id tells two items of one base apart. The base64 text may
// itself contain "/", so the first slash after the scheme need not be its end.
std::string StorePagesService::DownloadItem(const std::string& base, int productId) {
    return "tivolaapp://" + Base64Encode(base + kDownloadApkFolder + "org.sample.weather.apk") +
           "/x?id=" + std::to_string(productId);
}

// `title` and `moreLinks` go into the page as markup, so callers pass text that is already
// escaped. The request's target is escaped here, as it usually holds "&" between parameters.
std::string StorePagesService::Page(const std::string& title, const ServiceRequest& request,
                                    const std::string& moreLinks) {
    const std::string& base = request.baseAddress;
    // Serves twice: first of the three items behind "install", and alone behind "free".
    const std::string item = DownloadItem(base, kStorePagesProductId);
    // One download link of three items: only the first names a download.
    const std::string threeItems = item + ";" + DownloadItem(base, 0) + "; tivolaapp:///x?id=5";
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title><style>" + kPageStyle + "</style><script>" + kPageScript +
                       "</script></head><body><h1 id=\"title\">" + title + "</h1>";
    html += "<div id=\"address\">" + text::XmlEscape(request.target) + "</div>";
    html += "<div id=\"account\">未登录</div>";
    html += "<p><a id=\"login\" href=\"javascript:void(0)\" onclick=\"login()\">登录</a>";
    html += "<a id=\"detail\" href=\"/ProductDetail.aspx?productid=" +
            std::to_string(kStorePagesProductId) + "\">软件详情</a>";
    html += "<a id=\"other_origin\" href=\"" + OtherOrigin(base) + kStoreHomePagePath +
            "\">其他网站</a>" + moreLinks + "</p><ul>";
    html += "<li><b>天气预报</b><br><a id=\"install\" href=\"" + text::XmlEscape(threeItems) +
            "\">安装</a></li>";
    html +=
        "<li><b>天气预报</b><br><a id=\"downloading\" "
        "href=\"javascript:void(0)\">下载中..</a></li>";
    html += "<li><b>天气预报</b><br><a id=\"free\" title=\"免费下载\" href=\"" +
            text::XmlEscape(item) + "\">下载</a></li>";
    html += "<li><b>精选</b><br><span id=\"batch\">批量安装</span></li>";
    html += "<li><b>其他</b><br><a id=\"plain\" href=\"javascript:void(0)\">查看</a></li>";
    html += "</ul></body></html>";
    return html;
}

void StorePagesService::Register(ServiceRoutes& routes) {
    const std::pair<const char*, const char*> pages[] = {
        {kStoreHomePagePath, "软件商店首页"}, {kStoreAppsPagePath, "应用"},
        {kStoreGamesPagePath, "游戏"},        {kStoreGuessPagePath, "猜你喜欢"},
        {kStoreProductPagePath, "软件详情"},
    };
    // Has a route of its own because its extra links depend on the base address of each request.
    // They write "&amp;" themselves, since Page does not escape them.
    routes.Add("GET", kStoreRecommendPagePath, [](const ServiceRequest& request) {
        const std::string more =
            "<a id=\"hot_apps\" href=\"/ASPX/USERAPP/HOTPRODUCTS.ASPX?SOFTCATEGORY=7&amp;PF=0&amp;"
            "FROM=HOTPRO\">热门应用</a><a id=\"hot_games\" href=\"/Aspx/UserApp/HotProducts.aspx?"
            "softCategory=8&amp;pf=0&amp;from=hotgame\">热门游戏</a><a id=\"other_detail\" "
            "href=\"" +
            OtherOrigin(request.baseAddress) + "/ProductDetail.aspx?productid=1003\">别处详情</a>";
        return ServiceReply{200, "text/html; charset=utf-8", Page("热门推荐", request, more)};
    });
    for (const auto& [path, title] : pages) {
        // The title is copied into the handler, which runs after Register has returned and its
        // local table is gone.
        routes.Add("GET", path, [title = std::string(title)](const ServiceRequest& request) {
            return ServiceReply{200, "text/html; charset=utf-8", Page(title, request)};
        });
    }
}

}  // namespace vexa::servicesim
