/*
 * Turns a numeric install failure into a ready-to-show Chinese text with the failure's name, its
 * likely reason and a suggestion. GetInstallErrorDetail maps the code to a row of a constant table
 * and joins the row's three parts under fixed headings. A code outside the table gives an empty
 * text, so a caller can tell that there is nothing to explain. The table is constant, so calls
 * from several threads need no lock.
 */
#include "app/apps/task/install_error_detail.h"

#include <array>

#include "app/apps/task/task_types.h"

namespace vexa::task {
namespace {

// A row must fill all three pointers: GetInstallErrorDetail appends them without a test, and
// appending a null pointer to a std::wstring is undefined.
struct InstallErrorText {
    const wchar_t* name;
    const wchar_t* reason;
    const wchar_t* suggestion;
};

constexpr int kFirstCode = 2;
// The table's size follows from this pair: 22 - 2 + 1 = 21 rows. Raising the last code without
// adding a row still compiles but leaves null pointers in the new row, while a row too many does
// not compile.
constexpr int kLastCode = 22;
// Fills the suggestion of the rows without a remedy, so the last section of the text is not left
// blank.
constexpr wchar_t kNoRemedy[] = L"很抱歉，目前没有相关解决方案";
constexpr wchar_t kUninstallFirst[] = L"建议先切换到祖纳应用页面，卸载此软件，然后再尝试安装";

// Indexed by code - 2, in the order of the package manager's install failure names.
constexpr std::array<InstallErrorText, kLastCode - kFirstCode + 1> kTexts = {{
    {L"INSTALL_FAILED_ALREADY_EXISTS", L"你已经装了这个软件", kUninstallFirst},
    {L"INSTALL_FAILED_INVALID_APK",
     L"1.可能该APK不是有效的安卓软件安装文件 \r\n2.可能APK没有下载完全，已损坏",
     L"建议到祖纳游戏应用页面或者是android官方市场重新下载该应用"},
    {L"INSTALL_FAILED_INVALID_URI", L"无效的链接", kNoRemedy},
    {L"INSTALL_FAILED_INSUFFICIENT_STORAGE", L"没有足够的存储空间",
     L"建议打开祖纳文件管理，找到相关的存储空间，清空一些数据"},
    {L"INSTALL_FAILED_DUPLICATE_PACKAGE", L"手机上已存在同名的程序", kUninstallFirst},
    {L"INSTALL_FAILED_NO_SHARED_USER", L"要求的共享用户不存在", kNoRemedy},
    {L"INSTALL_FAILED_UPDATE_INCOMPATIBLE", L"版本兼容性问题，不能共存，且旧版本很可能没有卸载干净",
     L"建议安装清理软件清除手机垃圾文件，然后再尝试安装"},
    {L"INSTALL_FAILED_SHARED_USER_INCOMPATIBLE",
     L"可能是由于应用程序共享了一个系统级别的id，导致签名错误",
     L"建议把AndroidManifest.xml里那个类似android:sharedUserId=\r\n\"android.uid.system\"> "
     L"的语句删除（适用于开发者）"},
    {L"INSTALL_FAILED_MISSING_SHARED_LIBRARY",
     L"该问题大多出现在google map相关的应用上，主要是需求的某些共享库丢失了",
     L"具体解决方法可参照：http://www.eoeandroid.com/thread-171685-1-1.html \r\n或 "
     L"http://stackoverflow.com/questions/1113088/"
     L"install-failed-missing-shared-library-error-in-android"},
    {L"INSTALL_FAILED_REPLACE_COULDNT_DELETE", L"需求的共享库无效", kNoRemedy},
    {L"INSTALL_FAILED_DEXOPT",
     L"在system\\app下面的apk经过优化，而dex文件不会打包到apk中，安装时导致报错",
     L"建议找到未优化过的apk或是切换至应用页面重新下载该应用"},
    {L"INSTALL_FAILED_OLDER_SDK",
     L"此APK编译的SDK版本过新，而手机当前系统的SDK版本太旧，导致APK无法兼容",
     L"1.建议到官方android市场下载该软件的升级版本 \r\n2.开发者方案：修改AndroidManifest.xml 中的 "
     L"<uses-sdk android:minSdkVersion=\"5\" /> \r\n将此行数字改小，或者屏蔽此行；若没有此行则加上"
     L"<uses-sdk android:minSdkVersion=\"4\" />即可"},
    {L"INSTALL_FAILED_CONFLICTING_PROVIDER", L"主要是由于调试的环境中已有一个同名的Provider存在",
     L"建议修改AndroidManifest.xml中<provider android:name=\"NotePadProvider\" "
     L"\r\nandroid:authorities=\"com.google.provider.NotePad\"/>  "
     L"\r\n将android:authorities的值修改为别的值即可"},
    {L"INSTALL_FAILED_NEWER_SDK",
     L"此APK编译的SDK版本过旧，而手机当前系统的SDK版本太新，导致APK无法兼容",
     L"1.建议到官方android市场下载该软件的升级版本 \r\n2.开发者方案：修改AndroidManifest.xml 中的 "
     L"<uses-sdk android:minSdkVersion=\"4\" /> \r\n将此行数字改大，或者屏蔽此行；若没有此行则加上"
     L"<uses-sdk android:minSdkVersion=\"5\" />即可"},
    {L"INSTALL_FAILED_TEST_ONLY", L"调用者不被允许测试的测试程序", kNoRemedy},
    {L"INSTALL_FAILED_CPU_ABI_INCOMPATIBLE",
     L"引用了其他非android的sdk编译环境编译的二进制代码（APK）导致报错",
     L"1.建议切换至应用页面或者是到官方android市场下载该软件 \r\n2.开发者方案：把引用的jar换成"
     L"android环境编译导出，\r\n还有引用的jar文件里的lib目录里还引用其他jar，\r\n"
     L"把lib里的jar拿出来放到项目的buildpath里即可解决"},
    {L"INSTALL_FAILED_MISSING_FEATURE", L"可能是摄像头功能导致的个别应用无法安装成功",
     L"1.建议下载相关替代产品 \r\n2.开发者方案：注释掉camera功能，相机功能"},
    {L"INSTALL_FAILED_CONTAINER_ERROR",
     L"1.可能是SD卡松动 \r\n2.由于某些特别的文件导致SD卡无法访问",
     L"1.将手机的SD卡拔出，然后重新插入，重启手机 \r\n2.方法一：数据线连接电脑，进入sdcard下的"
     L".android_secure目录（目录为隐藏目录，\r\n需将资源管理器-工具-文件夹选项-查看 "
     L"中显示所有文件和文件夹”一项选中\r\n或者使用第三方的资源管理器）；删除该目录下的"
     L"smdl2tmp1.asec文件。\r\n方法二：若上述目录下找不到该文件，则使用adb shell执行如下命令："
     L"rm /mnt/secure/asec/smdl2tmp1.asec"},
    {L"INSTALL_FAILED_INVALID_INSTALL_LOCATION", L"无效的安装路径", kNoRemedy},
    {L"INSTALL_FAILED_MEDIA_UNAVAILABLE",
     L"您祖纳设置的软件默认安装位置是SD卡，而您的手机并没有插SD卡",
     L"建议到祖纳的设置中将软件的默认安装位置\r\n设置为手机内存，或者是插入一张SD卡"},
    {L"INSTALL_FAILED_INTERNAL_ERROR", L"系统问题导致安装失败", kNoRemedy},
}};

}  // namespace

std::wstring GetInstallErrorDetail(int errorCode) {
    // A bad APK becomes code 3 before the range check, which would otherwise reject it; it then
    // reads row 3 - 2 = 1, INSTALL_FAILED_INVALID_APK.
    const int code = errorCode == INSTALL_ERROR_BAD_APK ? 3 : errorCode;
    if (code < kFirstCode || code > kLastCode) {
        return {};
    }
    // The range check keeps this index within 0 to 20, which matters because operator[] tests no
    // bounds. Code 4, for example, reads row 2, INSTALL_FAILED_INVALID_URI.
    const InstallErrorText& text = kTexts[static_cast<std::size_t>(code - kFirstCode)];
    // The first literal is made a std::wstring because two literals cannot be added; from there
    // the chain runs left to right on strings.
    return std::wstring(L"错误代码：") + text.name + L"\r\n" + L"原因：\r\n" + text.reason +
           L"\r\n" + L"解决方案：\r\n" + text.suggestion + L"\r\n";
}

}  // namespace vexa::task
