// APKs made by the writer, read back through the library: every value the callers take
// must come back as written, whatever the string encoding and whichever fields are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/apk_archive.h"
#include "outside/apsis/apk_reader.h"
#include "outside/apsis/apsis.h"
#include "outside/apsis/tests/apk_test_util.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "testsupport/temp_folders.h"

namespace vexa::apsis {
namespace {

using test::Icon;
using test::Narrow;
using test::ParseFile;
using test::Permissions;

// What one APK should report. The defaults are what the API gives for absent fields, such as
// version code 0 and SDK 1.
struct Expected {
    std::string label;
    std::string packageName;
    int versionCode = 0;
    std::string versionName;
    int minSdkVersion = 1;
    std::vector<std::string> permissions;
    std::string iconPath;
    std::string icon;
};

// Uses EXPECT checks throughout, so one run lists each field that differs. Icons are compared by
// size first for a readable number, then as a plain true or false, which keeps binary data out of
// the failure text.
void ExpectInfo(const ApkInfo& info, const Expected& expected) {
    EXPECT_EQ(Narrow(info.GetApplicationName()), expected.label);
    EXPECT_EQ(Narrow(info.GetPackageName()), expected.packageName);
    EXPECT_EQ(info.GetVersionCode(), expected.versionCode);
    EXPECT_EQ(Narrow(info.GetVersionName()), expected.versionName);
    EXPECT_EQ(info.GetMinSdkVersion(), expected.minSdkVersion);
    EXPECT_EQ(Permissions(info), expected.permissions);
    EXPECT_EQ(Narrow(info.GetIconPath()), expected.iconPath);
    EXPECT_EQ(Icon(info).size(), expected.icon.size());
    EXPECT_TRUE(Icon(info) == expected.icon) << "icon bytes differ";
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three images that differ in colour and dimensions, so picking the wrong one shows in the byte
// comparison.
const std::string kRedIcon = SolidPng(16, 16, 0xFF0000FF);
const std::string kBlueIcon = SolidPng(48, 48, 0x0000FFFF);
const std::string kGreenIcon = SolidPng(72, 72, 0x00FF00FF);

// The base that the rows other than OnlyPackage start from before changing what they test. Its
// values differ from the defaults (SDK 8, not 1), so a field that was not read cannot pass by
// chance. It must stay in step with full in ManifestCases.
TestApk FullApk(PoolEncoding encoding) {
    TestApk apk;
    apk.packageName = "com.example.notes";
    apk.versionCode = 42;
    apk.versionName = "1.4.2-beta";
    apk.label = "Notes";
    apk.minSdkVersion = 8;
    apk.permissions = {"android.permission.INTERNET", "android.permission.READ_SMS"};
    apk.iconPng = kRedIcon;
    apk.iconPath = "res/drawable-mdpi/icon.png";
    apk.encoding = encoding;
    return apk;
}

// One row of the table. The name serves as the failure trace and as the APK's file name, so it
// should be unique and fit in a path.
struct ManifestCase {
    const char* name;
    TestApk apk;
    Expected expected;
    std::vector<std::string> dropEntries = {};  // archive entries left out of the APK
};

std::vector<ManifestCase> ManifestCases() {
    std::vector<ManifestCase> cases;
    const Expected full{"Notes",
                        "com.example.notes",
                        42,
                        "1.4.2-beta",
                        8,
                        {"android.permission.INTERNET", "android.permission.READ_SMS"},
                        "res/drawable-mdpi/icon.png",
                        kRedIcon};
    cases.push_back({"Utf8Pool", FullApk(PoolEncoding::kUtf8), full});
    cases.push_back({"Utf16Pool", FullApk(PoolEncoding::kUtf16), full});

    for (const PoolEncoding encoding : {PoolEncoding::kUtf8, PoolEncoding::kUtf16}) {
        const bool utf8 = encoding == PoolEncoding::kUtf8;
        TestApk chinese = FullApk(encoding);
        // Seven characters but 21 bytes in UTF-8, so the two length prefixes differ; taking the
        // first for the byte count would cut the text.
        chinese.label = "手机祖纳记事本";
        chinese.versionName = "二〇二四版";
        Expected chineseExpected = full;
        chineseExpected.label = "手机祖纳记事本";
        chineseExpected.versionName = "二〇二四版";
        cases.push_back({utf8 ? "ChineseUtf8" : "ChineseUtf16", chinese, chineseExpected});

        // Past 127 characters (UTF-8) and 32767 units (UTF-16) a string's length takes
        // two fields; outside the basic plane a character takes two UTF-16 units.
        TestApk longText = FullApk(encoding);
        // The UTF-8 label has 433 units and 437 bytes, each length stored in two bytes; the UTF-16
        // one has 40133 units, stored as 0x8000 0x9CC5. The UTF-8 row stays at 300 letters because
        // a two-byte length ends at 32767.
        const std::string longLabel =
            std::string(utf8 ? 300 : 40000, 'n') + "😀" + std::string(130, 'x') + "中";
        longText.label = longLabel;
        Expected longExpected = full;
        longExpected.label = longLabel;
        cases.push_back({utf8 ? "LongLabelUtf8" : "LongLabelUtf16", longText, longExpected});
    }

    TestApk hex = FullApk(PoolEncoding::kUtf8);
    // This number has the shape of a resource id of package 0x7F, yet it must come back as a plain
    // integer.
    hex.versionCode = 0x7F0A0B0C;
    hex.versionCodeHex = true;
    Expected hexExpected = full;
    hexExpected.versionCode = 0x7F0A0B0C;
    cases.push_back({"HexVersionCode", hex, hexExpected});

    TestApk bare;
    bare.packageName = "org.example.bare";
    cases.push_back({"OnlyPackage", bare, {"", "org.example.bare", 0, "", 1, {}, "", ""}});

    TestApk noIcon = FullApk(PoolEncoding::kUtf16);
    // No other image is added to the archive, so the fallback has nothing to find and both path
    // and bytes stay empty.
    noIcon.iconPng.clear();
    noIcon.permissions.clear();
    noIcon.minSdkVersion.reset();
    Expected noIconExpected = full;
    noIconExpected.iconPath.clear();
    noIconExpected.icon.clear();
    noIconExpected.permissions.clear();
    noIconExpected.minSdkVersion = 1;
    cases.push_back({"NoIconPermissionsOrSdk", noIcon, noIconExpected});

    // Without an icon the manifest leads to, the largest res/ PNG named like an icon.
    TestApk fallback = FullApk(PoolEncoding::kUtf8);
    fallback.iconPng.clear();
    // Two names qualify and the 48-pixel image wins. The splash is under res/ but not named like
    // an icon, and the last file is outside res/; both hold the green image, so choosing either
    // would be noticed.
    fallback.extraFiles = {{"res/drawable-mdpi/app_icon.png", kRedIcon, true},
                           {"res/drawable-xhdpi/app_icon.png", kBlueIcon, false},
                           {"res/raw/splash.png", kGreenIcon, true},
                           {"assets/icon.png", kGreenIcon, true}};
    Expected fallbackExpected = full;
    fallbackExpected.iconPath = "res/drawable-xhdpi/app_icon.png";
    fallbackExpected.icon = kBlueIcon;
    cases.push_back({"IconFallback", fallback, fallbackExpected});

    // An icon path that names no file falls back the same way.
    TestApk missingIcon = fallback;
    // The copy keeps the fallback files. The icon is written under the new path and then dropped
    // from the archive, so the manifest points at nothing.
    missingIcon.iconPng = kGreenIcon;
    missingIcon.iconPath = "res/drawable/gone.png";
    cases.push_back(
        {"IconPathMissingFallsBack", missingIcon, fallbackExpected, {"res/drawable/gone.png"}});
    // Labels and icons from the resource table, in each way a table can lay out its
    // entries: the Chinese label for China first, the sharpest image file of the icon.
    struct Layout {
        const char* name;
        EntryLayout layout;
        bool compact;
    };
    for (const Layout& layout : {Layout{"DenseTable", EntryLayout::kDense, false},
                                 Layout{"Offset16Table", EntryLayout::kOffset16, false},
                                 Layout{"SparseTable", EntryLayout::kSparse, false},
                                 Layout{"CompactTable", EntryLayout::kDense, true}}) {
        TestApk apk = FullApk(PoolEncoding::kUtf8);
        // The expected label for China stands fourth of five, so taking the first or last match
        // would fail.
        apk.labelResources = {{"", "", "Notes"},
                              {"fr", "", "Bloc-notes"},
                              {"zh", "TW", "記事本"},
                              {"zh", "CN", "记事本"},
                              {"zh", "", "笔记"}};
        // 0xFFFE is the highest density number, but its file is XML and not an image, so 480 must
        // win. It is neither first nor last, which rules out choosing by position.
        apk.iconResources = {{160, "res/drawable-mdpi/icon.png", kRedIcon},
                             {0xFFFE, "res/mipmap-anydpi-v26/icon.xml", "<adaptive-icon/>"},
                             {480, "res/drawable-xxhdpi/icon.png", kGreenIcon},
                             {240, "res/drawable-hdpi/icon.png", kBlueIcon}};
        apk.tableLayout = layout.layout;
        apk.compactTableEntries = layout.compact;
        Expected expected = full;
        expected.label = "记事本";
        expected.iconPath = "res/drawable-xxhdpi/icon.png";
        expected.icon = kGreenIcon;
        cases.push_back({layout.name, apk, expected});
    }

    TestApk defaultLabel = FullApk(PoolEncoding::kUtf16);
    // French comes first in the table, yet the label without a language must be preferred. The
    // icon's density 0 names none and must still be usable.
    defaultLabel.labelResources = {{"fr", "", "Bloc-notes"}, {"", "", "Notes"}};
    defaultLabel.iconResources = {{0, "res/drawable/icon.png", kRedIcon}};
    Expected defaultExpected = full;
    defaultExpected.iconPath = "res/drawable/icon.png";
    cases.push_back({"DefaultLabelUtf16Table", defaultLabel, defaultExpected});

    TestApk onlyFrench = FullApk(PoolEncoding::kUtf8);
    onlyFrench.labelResources = {{"fr", "", "Bloc-notes"}};
    Expected frenchExpected = full;
    frenchExpected.label = "Bloc-notes";
    cases.push_back({"OnlyForeignLabel", onlyFrench, frenchExpected});

    // One resource standing for another; a resource standing for itself stays a reference.
    TestApk alias = FullApk(PoolEncoding::kUtf8);
    // The label entry refers to type 1, entry 1, and the reader must follow it to the string
    // there.
    alias.labelResources = {{"", "", "", TestResourceId(1, 1)}};
    alias.extraResources = {{1, 1, {{"", "", 0, kValueString, 0, "Aliased notes"}}}};
    Expected aliasExpected = full;
    aliasExpected.label = "Aliased notes";
    cases.push_back({"LabelAlias", alias, aliasExpected});

    TestApk loop = FullApk(PoolEncoding::kUtf8);
    // The label refers to itself, so following it must stop; the expected text is the id with
    // package 7f, type 01 and entry 0000.
    loop.labelResources = {{"", "", "", kTestLabelResource}};
    Expected loopExpected = full;
    loopExpected.label = "@0x7f010000";
    cases.push_back({"LabelReferenceLoop", loop, loopExpected});

    // Without a resource table the reference itself is the label.
    TestApk noTable = FullApk(PoolEncoding::kUtf8);
    noTable.labelResources = {{"", "", "Notes"}};
    // loopExpected is reused because a label that cannot be resolved gives the same reference text
    // in both rows.
    cases.push_back({"LabelWithoutTable", noTable, loopExpected, {"resources.arsc"}});

    // Version name and code given as resources.
    TestApk versionResources = FullApk(PoolEncoding::kUtf8);
    versionResources.extraResources = {
        {1, 1, {{"", "", 0, kValueString, 0, "3.0 (resource)"}}},
        {3, 0, {{"", "", 0, kValueIntDec, 300, ""}}},
    };
    // The literals 1.4.2-beta and 42 from FullApk must give way to these references, so a reader
    // that returned either literal would fail.
    versionResources.versionNameResource = TestResourceId(1, 1);
    versionResources.versionCodeResource = TestResourceId(3, 0);
    Expected versionExpected = full;
    versionExpected.versionName = "3.0 (resource)";
    versionExpected.versionCode = 300;
    cases.push_back({"VersionFromResources", versionResources, versionExpected});
    return cases;
}

class ApkRoundTripTest : public vexa::test::TempFoldersTest {};

// Each row goes through the writer and both readers. A failed ASSERT leaves the whole test, so
// later rows do not run; a failed EXPECT lets them continue.
TEST_F(ApkRoundTripTest, EachManifestReadsBackAsWritten) {
    for (const ManifestCase& row : ManifestCases()) {
        SCOPED_TRACE(row.name);
        const std::string path = folders_.root() + "/" + row.name + ".apk";
        std::vector<ZipFile> files = TestApkFiles(row.apk);
        std::erase_if(files, [&](const ZipFile& file) {
            return std::find(row.dropEntries.begin(), row.dropEntries.end(), file.name) !=
                   row.dropEntries.end();
        });
        ASSERT_TRUE(WriteZip(path, files));

        const test::ApkInfoPtr info = ParseFile(path);
        ASSERT_TRUE(info);
        ExpectInfo(*info, row.expected);

        // The in-memory reader sees the same APK.
        const std::string bytes = ReadBytes(path);
        // bytes is declared first, so it is still alive while the archive reads it and when the
        // archive is destroyed.
        const auto archive = ApkArchive::OpenMemory(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(archive);
        const std::optional<ApkFacts> facts = ReadApk(*archive, nullptr);
        ASSERT_TRUE(facts);
        EXPECT_EQ(text::WideToUtf8(facts->label), row.expected.label);
        EXPECT_EQ(facts->icon.size(), row.expected.icon.size());
    }
}

}  // namespace
}  // namespace vexa::apsis
