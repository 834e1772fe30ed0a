// The explanations of refused installs, by error code.
#include "app/apps/task/install_error_detail.h"

#include <gtest/gtest.h>

namespace vexa::task {
namespace {

TEST(InstallErrorDetailTest, CodesOutsideTheInstallFailuresHaveNoExplanation) {
    // The values sit at the edges of the explained codes: 1 and 23 enclose the range 2 to 22, and
    // 104 and 106 enclose 105. A range check that is off by one would return a text here.
    for (int code : {-1, 0, 1, 23, 100, 104, 106}) {
        EXPECT_EQ(GetInstallErrorDetail(code), L"") << code;
    }
}

TEST(InstallErrorDetailTest, AnApkThatCannotBeParsedReadsAsAnInvalidApk) {
    EXPECT_EQ(GetInstallErrorDetail(105), GetInstallErrorDetail(3));
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix: the name must come first and end its line.
    EXPECT_EQ(GetInstallErrorDetail(3).rfind(L"错误代码：INSTALL_FAILED_INVALID_APK\r\n", 0), 0u);
}

TEST(InstallErrorDetailTest, EachFailureNamesItselfWithReasonAndRemedy) {
    const struct {
        int code;
        const wchar_t* name;
        const wchar_t* reason;
        const wchar_t* suggestion;
    } cases[] = {
        {2, L"INSTALL_FAILED_ALREADY_EXISTS", L"你已经装了这个软件",
         L"建议先切换到祖纳应用页面，卸载此软件，然后再尝试安装"},
        {5, L"INSTALL_FAILED_INSUFFICIENT_STORAGE", L"没有足够的存储空间",
         L"建议打开祖纳文件管理，找到相关的存储空间，清空一些数据"},
        {6, L"INSTALL_FAILED_DUPLICATE_PACKAGE", L"手机上已存在同名的程序",
         L"建议先切换到祖纳应用页面，卸载此软件，然后再尝试安装"},
        {20, L"INSTALL_FAILED_INVALID_INSTALL_LOCATION", L"无效的安装路径",
         L"很抱歉，目前没有相关解决方案"},
        {21, L"INSTALL_FAILED_MEDIA_UNAVAILABLE",
         L"您祖纳设置的软件默认安装位置是SD卡，而您的手机并没有插SD卡",
         L"建议到祖纳的设置中将软件的默认安装位置\r\n设置为手机内存，或者是插入一张SD卡"},
        {22, L"INSTALL_FAILED_INTERNAL_ERROR", L"系统问题导致安装失败",
         L"很抱歉，目前没有相关解决方案"},
    };
    for (const auto& c : cases) {
        // The whole text is compared, which fixes the order of name, reason and remedy, the
        // headings between them and the final line break.
        EXPECT_EQ(GetInstallErrorDetail(c.code), std::wstring(L"错误代码：") + c.name +
                                                     L"\r\n原因：\r\n" + c.reason +
                                                     L"\r\n解决方案：\r\n" + c.suggestion + L"\r\n")
            << c.code;
    }
    // Codes missing from the table above are checked more loosely, for a name and a reason heading
    // only. Code 105 lies outside this loop and is covered by its equality with code 3.
    for (int code = 2; code <= 22; ++code) {
        const std::wstring detail = GetInstallErrorDetail(code);
        EXPECT_NE(detail.find(L"INSTALL_FAILED_"), std::wstring::npos) << code;
        EXPECT_NE(detail.find(L"原因：\r\n"), std::wstring::npos) << code;
    }
    // The space before the line break belongs to the expected text.
    EXPECT_NE(GetInstallErrorDetail(10).find(L"/thread-171685-1-1.html \r\n或 "),
              std::wstring::npos);
}

}  // namespace
}  // namespace vexa::task
