// The offer address, the allowed sites, the offer file and the desktop registration.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browsercontrol/core/firmware_offer.h"
#include "browsercontrol/core/offer_file.h"
#include "browsercontrol/core/scheme_registration.h"
#include "platform/base/desktop_entries.h"
#include "platform/base/runtime_folder.h"
#include "testsupport/temp_folders.h"

namespace {

// Covers the decoding rules in one address: encoded blanks around the firmware version, an encoded
// web address with its own colons and slashes, Chinese text as UTF-8 bytes, an encoded "&" inside
// a value, and the unknown parameter Other, which must be ignored.
constexpr const char* kFullOffer =
    "vexazunari://upgrade?PhoneName=VX-M200&Firmware=%20V2.1.0%20&DownloadUrl=http%3A%2F%2F"
    "127.0.0.1%3A8080%2Ffw%2Fvx.bkg&Size=123456&ReleaseDate=2026-12-01&Descriptions=%E4%BF%AE"
    "%E5%A4%8D%3Cb%3E%26&DescripName=%E6%9B%B4%E6%96%B0&Md5=0123abcd&Other=x";

// The expected texts show trimming and decoding together: "%20V2.1.0%20" arrives as "V2.1.0", and
// "%3Cb%3E%26" as "<b>&" without ending the value at the ampersand.
TEST(OfferAddress, ReadsTheEightTexts) {
    const auto offer = ParseOfferAddress(kFullOffer);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->phoneName, L"VX-M200");
    EXPECT_EQ(offer->firmware, L"V2.1.0");
    EXPECT_EQ(offer->downloadUrl, L"http://127.0.0.1:8080/fw/vx.bkg");
    EXPECT_EQ(offer->size, L"123456");
    EXPECT_EQ(offer->releaseDate, L"2026-12-01");
    EXPECT_EQ(offer->descriptions, L"修复<b>&");
    EXPECT_EQ(offer->descripName, L"更新");
    EXPECT_EQ(offer->md5, L"0123abcd");
    EXPECT_TRUE(IsCompleteOffer(*offer));
}

TEST(OfferAddress, RefusesWhatIsNoOfferAndNeedsModelFirmwareAndAddress) {
    // parsed tells whether the address yields an offer at all, complete whether that offer has its
    // three required texts. complete is not checked where parsing fails.
    struct Case {
        std::string address;
        bool parsed;
        bool complete;
    };
    // The first rows accept another letter case, missing slashes, a slash after the command and a
    // repeated name. "%20" parses but trims to nothing, so that offer is incomplete. "%4&" is cut
    // at the ampersand and leaves a lone digit; "%ff%fe" decodes well but is not UTF-8. The row
    // with 70000 added characters exceeds the limit of 64 * 1024 = 65536.
    const std::vector<Case> cases = {
        {"VEXAZUNARI:upgrade/?PhoneName=a&Firmware=b&DownloadUrl=c", true, true},
        {"vexazunari://upgrade?PhoneName=a&Firmware=b&DownloadUrl=c&PhoneName=z", true, true},
        {"vexazunari://upgrade?PhoneName=%20&Firmware=b&DownloadUrl=c", true, false},
        {"vexazunari://upgrade?Firmware=b&DownloadUrl=c&Md5=&Size=", true, false},
        {"vexazunari://upgrade?PhoneName=a&Firmware=b", true, false},
        {"vexazunari://upgrade", true, false},
        {"vexazunari://install?PhoneName=a&Firmware=b&DownloadUrl=c", false, false},
        {"http://upgrade?PhoneName=a&Firmware=b&DownloadUrl=c", false, false},
        {"vexazunari://upgrade?PhoneName=%zz&Firmware=b&DownloadUrl=c", false, false},
        {"vexazunari://upgrade?PhoneName=%4&Firmware=b&DownloadUrl=c", false, false},
        {"vexazunari://upgrade?PhoneName=%ff%fe&Firmware=b&DownloadUrl=c", false, false},
        {"vexazunari://upgrade?PhoneName=a&Firmware=b&DownloadUrl=c" + std::string(70000, 'x'),
         false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const auto offer = ParseOfferAddress(c.address);
        // The message is cut to 80 characters, or the overlong row would flood the output.
        EXPECT_EQ(offer.has_value(), c.parsed) << c.address.substr(0, 80);
        if (offer) {
            EXPECT_EQ(IsCompleteOffer(*offer), c.complete) << c.address;
        }
    }
    // The table shows only that a repeated name is accepted; this shows that the first value is
    // the one kept.
    EXPECT_EQ(ParseOfferAddress("vexazunari://upgrade?PhoneName=a&PhoneName=z")->phoneName, L"a");
}

TEST(OfferAddress, TheDownloadMustLieOnAnAllowedSite) {
    struct Case {
        const wchar_t* download;
        bool allowed;
    };
    // The comma followed by a blank also exercises the empty piece between two separators.
    const std::wstring sites = L"https://download.mobivane.com, http://127.0.0.1:8080";
    // The second row matches because letter case and the default port 443 drop out of the origin.
    // Port 8081 differs from 8080, and http differs from https. The rows with evil.example put the
    // allowed name at the front of a longer host, in the user part and in the query; none of these
    // makes it the origin. A file address and an empty one have no origin at all.
    const std::vector<Case> cases = {
        {L"https://download.mobivane.com/fw/a.bkg", true},
        {L"HTTPS://Download.Mobivane.COM:443/fw", true},
        {L"http://127.0.0.1:8080/fw/vx.bkg", true},
        {L"http://127.0.0.1:8081/fw/vx.bkg", false},
        {L"http://download.mobivane.com/fw", false},  // another scheme
        {L"https://download.mobivane.com.evil.example/", false},
        {L"https://download.mobivane.com@evil.example/", false},
        {L"https://evil.example/?https://download.mobivane.com", false},
        {L"file:///etc/passwd", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        FirmwareOffer offer;
        offer.downloadUrl = c.download;
        EXPECT_EQ(IsOfferedFromAllowedSite(offer, sites), c.allowed) << c.download;
    }
    // An empty setting allows no site, even for a download that the list above accepts.
    FirmwareOffer offer;
    offer.downloadUrl = L"https://download.mobivane.com/fw";
    EXPECT_FALSE(IsOfferedFromAllowedSite(offer, L""));
}

// The fixture supplies folders_, under which the registration test keeps its desktop files.
class OfferFileTest : public vexa::test::TempFoldersTest {};

TEST_F(OfferFileTest, IsPrivateUniqueAndEscaped) {
    FirmwareOffer offer = *ParseOfferAddress(kFullOffer);
    // The control character must vanish, and the closing tag must come out as escaped text instead
    // of ending the Md5 element early.
    offer.md5 = L"a\x01</Md5><Evil/>";
    EXPECT_EQ(OfferXml(offer),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><DescripName>更新</DescripName>"
              "<Descriptions>修复&lt;b&gt;&amp;</Descriptions><Md5>a&lt;/Md5&gt;&lt;Evil/&gt;</Md5>"
              "<Model>VX-M200</Model><Size>123456</Size>"
              "<Url>http://127.0.0.1:8080/fw/vx.bkg</Url><Version>V2.1.0</Version>"
              "<ReleaseDate>2026-12-01</ReleaseDate></root>\n");
    const auto first = WriteOfferFile(offer);
    // The same offer is written twice on purpose: equal content must still give two files, so that
    // one request cannot overwrite another's.
    const auto second = WriteOfferFile(offer);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(std::filesystem::path(*first).parent_path(), vexa::platform::RuntimeFolder());
    EXPECT_EQ(std::filesystem::path(*first).extension(), ".xml");
    struct stat status {};
    // lstat does not follow links, so the checks below apply to the entry itself and would notice
    // a symbolic link.
    ASSERT_EQ(lstat(first->c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(*first), OfferXml(offer));
}

TEST_F(OfferFileTest, RegisteringTheHandlerTwiceLeavesOneEntry) {
    // Both variables must be set before the first registration, so that it works in the temporary
    // folder and leaves the desktop settings of the user running the test alone.
    setenv("XDG_DATA_HOME", (folders_.root() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folders_.root() + "/config").c_str(), 1);
    // The default for another type is there to show that rewriting the list keeps foreign lines.
    folders_.WriteFile("config/mimeapps.list",
                       "[Default Applications]\ntext/html=browser.desktop\n");
    ASSERT_TRUE(RegisterSchemeHandler("/opt/vexa suite/VexaPhoneZunariaActive"));
    ASSERT_TRUE(RegisterSchemeHandler("/opt/vexa suite/VexaPhoneZunariaActive"));
    // The second registration removes the first one's line before adding its own, so one line
    // remains, directly below the heading and above the older default.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/vexazunari=vexazunari-handler.desktop\n"
              "text/html=browser.desktop\n");
    const std::string entry = vexa::test::TempFolders::ReadFile(
        folders_.root() + "/data/applications/vexazunari-handler.desktop");
    // The path contains a blank, so without the quotes the desktop would split it into two
    // arguments.
    EXPECT_NE(entry.find("Exec=\"/opt/vexa suite/VexaPhoneZunariaActive\" %u\n"),
              std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/vexazunari;\n"), std::string::npos);
    // Two layers of escaping add up here. Quoting puts a backslash before the quote, the dollar
    // sign and the backslash; the desktop file's string rules then double each backslash. A quote
    // thus gets two backslashes before it, a single backslash becomes four, and the percent sign
    // is doubled so that it does not start a field code.
    EXPECT_EQ(vexa::platform::DesktopExecQuoted("/a\"b$c\\d%e"), "\"/a\\\\\"b\\\\$c\\\\\\\\d%%e\"");

    ASSERT_TRUE(UnregisterSchemeHandler());
    // Unregistering must restore exactly the list the test began with, heading included.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/config/mimeapps.list"),
              "[Default Applications]\ntext/html=browser.desktop\n");
    EXPECT_FALSE(
        std::filesystem::exists(folders_.root() + "/data/applications/vexazunari-handler.desktop"));
    // The environment belongs to the whole process, so the variables are cleared for tests that
    // run later.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
