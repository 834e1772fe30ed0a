// The default settings file that is installed beside the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "settings/QLM.h"
#include "settings/tests/settings_fixture.h"

namespace vexa::settings::test {
namespace {

namespace fs = std::filesystem;

// The test runner names the source and build folders.
std::string Folder(const char* variable) {
    const char* folder = std::getenv(variable);
    return folder ? folder : "(" + std::string(variable) + " not set)";
}

std::string SourceFile() {
    return Folder("VEXA_SOURCE_DIR") + "/settings/Mobivane.ini";
}

class DefaultSettings : public SettingsTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(SourceFile())) << SourceFile();
        fs::copy_file(SourceFile(), SettingsPath());
    }
};

TEST_F(DefaultSettings, HoldsEveryKeyThatNoFunctionWrites) {
    using TextGetter = int (*)(wchar_t*, int);
    const std::pair<const char*, TextGetter> texts[] = {
        {"UpdateUrl", QLM_GetUpdateUrl},
        {"VexaWebsite", QLM_GetVexaWebUrl},
        {"UserGuide", QLM_GetUserGuideUrl},
        {"Feedback", QLM_GetFeedbackUrl},
        {"BugReport", QLM_GetBugReportUrl},
        {"MPL default", QLM_GetMPLDefault},
        {"QPL default", QLM_GetQPLDefault},
        {"APL default", QLM_GetAPLDefault},
        {"VSM Platform0", QLM_GetMtkVSM},
        {"VSM Platform1", QLM_GetQtlVSM},
        {"VSM Platform2", QLM_GetArdVSM},
        {"DownloadServer", QLM_GetDownloadServerUrl},
        {"DownloadReferer", QLM_GetDownloadRefererUrl},
        {"AccountServer", QLM_GetAccountServerUrl},
        {"AccountUserCenter", QLM_GetAccountUserCenterUrl},
        {"AccountRegisterServer", QLM_GetAccountRegisterUrl},
        {"FirmwareOfferSites", QLM_GetFirmwareOfferSites},
        {"WallpaperSiteUrl", QLM_GetWallpaperSiteUrl},
    };
    for (const auto& [name, get] : texts) {
        wchar_t buffer[260] = L"";
        EXPECT_EQ(get(buffer, 260), 1) << name;
        EXPECT_NE(std::wstring(buffer), L"") << name;
    }
    using PageGetter = int (*)(std::wstring&);
    for (const PageGetter get :
         {QLM_GetTivolaUrlOfGuessYouLikePage, QLM_GetTivolaUrlOfRecommandAppPage,
          QLM_GetTivolaUrlOfHomePage, QLM_GetTivolaUrlOfAppPage, QLM_GetTivolaUrlOfGamePage,
          QLM_GetTivolaStoreServerUrl}) {
        std::wstring address;
        EXPECT_EQ(get(address), 1);
        EXPECT_TRUE(address.starts_with(L"http://")) << address.size();
    }
    // The account's password hash and token travel to these: never in the clear.
    for (const TextGetter get :
         {QLM_GetAccountServerUrl, QLM_GetAccountUserCenterUrl, QLM_GetAccountRegisterUrl}) {
        wchar_t buffer[260] = L"";
        EXPECT_EQ(get(buffer, 260), 1);
        EXPECT_TRUE(std::wstring(buffer).starts_with(L"https://"));
    }
    // The store's pass phrase is the operator's to give: the installed file holds none.
    std::wstring phrase = L"old";
    EXPECT_EQ(QLM_GetTivolaPassPhrase(phrase), 1);
    EXPECT_EQ(phrase, L"");
    int timeLimit = 0;
    EXPECT_EQ(QLM_GetTivolaRequestTimeLimit(&timeLimit), 1);
    EXPECT_GT(timeLimit, 0);
    wchar_t languages[64];
    int count = 0;
    EXPECT_EQ(QLM_GetLanOptions(languages, 64, &count), 1);
    EXPECT_NE(std::wstring(languages), L"");

    // Each model list places its listed models and falls back for others.
    wchar_t entry[64];
    EXPECT_EQ(QLM_GetMPLByModel(L"VX-M220", entry, 64), 1);
    EXPECT_EQ(std::wstring(entry), L"MTK-6589");
    EXPECT_EQ(QLM_GetQPLByModel(L"VX-Q300", entry, 64), 1);
    EXPECT_EQ(std::wstring(entry), L"QCOM-8960");
    EXPECT_EQ(QLM_GetAPLByModel(L"VX-Q110", entry, 64), 1);
    EXPECT_EQ(std::wstring(entry), L"ANDROID-4.0");
    EXPECT_EQ(QLM_GetAPLByModel(L"unknown", entry, 64), 1);
    EXPECT_EQ(std::wstring(entry), L"ANDROID-COMMON");
}

TEST_F(DefaultSettings, AddressesNameOnlyPlaceholderHosts) {
    const std::string text = vexa::test::TempFolders::ReadFile(SourceFile());
    const std::regex address(R"(\w+://([^/:?\s]+))");
    // The installation names no host that anyone could answer for the maker: each is a
    // placeholder that the operator points at the maker's services.
    int addresses = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address);
         it != std::sregex_iterator(); ++it, ++addresses) {
        EXPECT_TRUE((*it)[1].str().ends_with(".invalid")) << (*it)[0];
    }
    EXPECT_GE(addresses, 15);
}

TEST_F(DefaultSettings, TheBuildPutsItBesideTheLibrary) {
    // Without the program folder variable the library finds its settings file in its own
    // folder; the build placed the default file there.
    const char* saved = std::getenv("VEXA_PROGRAM_DIR");
    const std::string keep = saved;
    unsetenv("VEXA_PROGRAM_DIR");
    wchar_t fromLibraryFolder[260] = L"";
    const int result = QLM_GetUpdateUrl(fromLibraryFolder, 260);
    setenv("VEXA_PROGRAM_DIR", keep.c_str(), 1);

    wchar_t fromSource[260] = L"";
    ASSERT_EQ(QLM_GetUpdateUrl(fromSource, 260), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::wstring(fromLibraryFolder), std::wstring(fromSource));
    EXPECT_TRUE(fs::exists(Folder("VEXA_BIN_DIR") + "/Mobivane.ini"));
}

}  // namespace
}  // namespace vexa::settings::test
