// The maker's online wallpaper site, small: a start page "/wallpaper/" whose links lead to a
// picture "/wallpaper?imgid=12&name=sea&ext=jpg" (image/jpeg with its length), a picture
// whose type carries a parameter ("image/jpeg; q=1"), one whose server writes the header name
// in lower case ("content-type"), an app package "/wallpaper/app?apkid=..&name=.." (and one
// whose query also names an "ext"), a link that moves (302) to another picture, a page that
// answers 200 with text/html, a picture link without query and one without its name.
#pragma once

#include <string>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

inline constexpr char kWallpaperSitePath[] = "/wallpaper/";
inline constexpr char kWallpaperPicturePath[] = "/wallpaper";
inline constexpr char kWallpaperTypeParameterPath[] = "/wallpaper/typed";
inline constexpr char kWallpaperLowerCasePath[] = "/wallpaper/lower";
inline constexpr char kWallpaperPackagePath[] = "/wallpaper/app";
inline constexpr char kWallpaperMovedPath[] = "/wallpaper/moved";
inline constexpr char kWallpaperPagePath[] = "/wallpaper/about.html";

class WallpaperSiteService {
  public:
    void Register(ServiceRoutes& routes);
    // The sample picture every picture link answers with (a small real JPEG).
    static const std::string& SamplePicture();
    // The bytes of the package link.
    static const std::string& SamplePackage();
    // The start page.
    static std::string StartPage();
};

}  // namespace vexa::servicesim
