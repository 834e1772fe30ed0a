// Instorix's texts: sizes, details, permission lines, hand-off tips and dropped files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apktool/core/instorix_texts.h"
#include "apktool/core/permission_table.h"

namespace {

TEST(InstorixTexts, SizesFollowTheThresholds) {
    // Both limits belong to the smaller unit: 1024 is still bytes and 1024000, which is 1000 times
    // 1024, still KB. KB are cut to whole numbers, MB rounded to one decimal: 1024001 / 1048576 is
    // 0.977 and gives 1.0, and UINT32_MAX rounds up to 4096.0.
    const std::vector<std::pair<std::uint32_t, std::wstring>> cases = {
        {0, L"0B"},
        {1024, L"1024B"},
        {1025, L"1KB"},
        {1024000, L"1000KB"},
        {1024001, L"1.0MB"},
        {5 * 1048576 + 524288, L"5.5MB"},
        {UINT32_MAX, L"4096.0MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(SizeText(bytes), text) << bytes;
    }
    EXPECT_EQ(DetailsText(L"  笔记 ", L"2.1", 2048), L"笔记\r\n\r\n版本：2.1\r\n\r\n大小：2KB");
    // Without a size its line is left out together with the blank line before it; an empty version
    // keeps its heading.
    EXPECT_EQ(DetailsText(L"Notes", L"", std::nullopt), L"Notes\r\n\r\n版本：");
}

TEST(InstorixTexts, OnlyPermissionsOfTheTableAreListed) {
    // These fixed positions catch an entry that was added to or taken from the table ahead of
    // them.
    EXPECT_EQ(std::wstring(PermissionAt(55).name), L"android.permission.INTERNET");
    EXPECT_EQ(std::wstring(PermissionAt(72).name),
              L"com.android.browser.permission.READ_HISTORY_BOOKMARKS");
    EXPECT_EQ(std::wstring(PermissionAt(89).name), L"com.android.alarm.permission.SET_ALARM");
    EXPECT_EQ(std::wstring(PermissionAt(119).name), L"android.permission.WRITE_SYNC_SETTINGS");
    // Six permissions give three lines in the order of the input. The empty one, the unknown one
    // and the one in the wrong case are skipped.
    const std::vector<std::wstring> lines = DescribePermissions(
        {L"android.permission.WRITE_EXTERNAL_STORAGE", L"", L"android.permission.internet",
         L"com.example.OWN", L"android.permission.INTERNET",
         L"android.permission.ACCESS_COARSE_LOCATION"});
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"允许程序写入外部存储，如SD卡上写文件", L"访问网络连接，可能产生GPRS流量",
                         L"通过WiFi或移动基站的方式获取用户粗略的经纬度信息，定位精度大概误差在30~"
                         L"1500米"}));
}

TEST(InstorixTexts, TipsFollowTheAnswer) {
    EXPECT_EQ(HandOffTip(0), L"Apk文件已添加至手机祖纳安装队列，等待安装");
    EXPECT_EQ(HandOffTip(3), L"Apk文件已添加至手机祖纳安装队列，等待安装");
    EXPECT_EQ(HandOffTip(1), L"手机祖纳正在卸载程序，请稍后再双击安装");
    EXPECT_EQ(HandOffTip(4), L"手机祖纳正在备份或还原，请稍后再双击安装");
    EXPECT_EQ(HandOffTip(5), L"手机祖纳正在升级，请稍后再双击安装");
}

TEST(InstorixTexts, DropsTakeOneApkFile) {
    EXPECT_EQ(CheckDrop({L"/home/u/a.apk"}).path, L"/home/u/a.apk");
    EXPECT_EQ(CheckDrop({L"/home/u/a.apk", L"/home/u/b.apk"}).message,
              L"很抱歉，无法同时打开多个文件");
    EXPECT_EQ(CheckDrop({L"/home/u/A.APK"}).message, L"很抱歉，无法打开.APK文件，请选择.apk文件");
    EXPECT_EQ(CheckDrop({L"/home/u/notes.txt"}).message,
              L"很抱歉，无法打开.txt文件，请选择.apk文件");
    // The last extension counts, so .apk in the middle of a name is not enough.
    EXPECT_FALSE(CheckDrop({L"/home/u/a.apk.zip"}).path);
    // An empty drop gives no path either.
    EXPECT_FALSE(CheckDrop({}).path);
}

}  // namespace
