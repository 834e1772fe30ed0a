// The theme package reader over small archives made here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/themes/package/tests/theme_zip_writer.h"
#include "app/themes/package/theme_resolve.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::themes::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so pictures compare exactly. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test two folders under the temporary home: "in" for the packages it writes and "out"
// for the previews that Resolve makes.
class ThemeResolveTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        root_ = fs::path(folders_.homeFolder()) / "themes";
        fs::create_directories(root_ / "in");
        fs::create_directories(root_ / "out");
    }
    std::wstring Out() const { return text::Utf8ToWide((root_ / "out").string()); }
    // Only builds the path; the test itself writes the package there, or leaves it missing on
    // purpose.
    std::wstring Package(const std::string& name) const {
        return text::Utf8ToWide((root_ / "in" / name).string());
    }

    fs::path root_;
};

// Runs one package after another through Resolve and compares the path, the preview bytes and the
// summary. Resolve has to return true for each of them, since a package without a usable picture
// or description still gets a preview path and a name.
TEST_F(ThemeResolveTest, PreviewAndSummaryOfEachKindOfPackage) {
    // One byte past the cap, the smallest picture that has to be dropped.
    const std::string big(CThemeResolve::kMaxPreviewBytes + 1, 'x');
    // The padding is an XML comment after the root element, so the text stays well-formed and
    // carries a real summary. Only its size can make the reader fall back to the file name.
    const std::string hugeInfo =
        ThemeInfo("Huge") + "<!--" + std::string(CThemeResolve::kMaxInfoBytes, ' ') + "-->";
    // An empty preview means that the file is expected with no bytes in it. "Both.theme" lists its
    // PNG first yet expects the JPEG, so the choice cannot come from the order in the archive.
    // "Classic.theme" has an empty summary element and so expects its file name, just as
    // "NoInfo.theme" does without any description.
    const struct {
        const char* file;
        std::vector<ZipEntry> entries;
        std::string preview;
        std::wstring summary;
    } cases[] = {
        {"Jpeg.theme",
         {{"assets/picture/menu.jpg", FakeJpeg()},
          {"assets/xml/ThemeInfo.xml", ThemeInfo("海洋 Ocean")}},
         FakeJpeg(),
         L"海洋 Ocean"},
        {"Png.theme",
         {{"assets/picture/menu.png", FakePng(), true},
          {"assets/xml/ThemeInfo.xml", ThemeInfo(" 星空 &amp; sky ")}},
         FakePng(),
         L" 星空 & sky "},
        {"Both.theme",
         {{"assets/picture/menu.png", FakePng()},
          {"assets/picture/menu.jpg", FakeJpeg()},
          {"assets/xml/ThemeInfo.xml", ThemeInfo("Both")}},
         FakeJpeg(),
         L"Both"},
        {"Upper.theme",
         {{"Assets/Picture/Menu.JPG", FakeJpeg()},
          {"ASSETS/XML/THEMEINFO.XML", ThemeInfo("Upper")}},
         FakeJpeg(),
         L"Upper"},
        {"Classic.theme",
         {{"assets/picture/menu.png", FakePng()}, {"assets/xml/ThemeInfo.xml", ThemeInfo("")}},
         FakePng(),
         L"Classic.theme"},
        {"NoInfo.theme", {{"assets/picture/menu.png", FakePng()}}, FakePng(), L"NoInfo.theme"},
        {"NoPicture.theme",
         {{"assets/xml/ThemeInfo.xml", ThemeInfo("No picture")}},
         "",
         L"No picture"},
        {"Broken.theme",
         {{"assets/xml/ThemeInfo.xml", "<VexaSmartPhoneThemeInfo><Summary>x</Sum"}},
         "",
         L"Broken.theme"},
        {"OtherRoot.theme",
         {{"assets/xml/ThemeInfo.xml", "<Other><Summary>x</Summary></Other>"}},
         "",
         L"OtherRoot.theme"},
        // A DTD of the package's own is refused whole: no entity reaches the summary.
        {"Entity.theme",
         {{"assets/xml/ThemeInfo.xml",
           "<?xml version=\"1.0\"?><!DOCTYPE VexaSmartPhoneThemeInfo [<!ENTITY e SYSTEM "
           "\"file:///etc/passwd\">]><VexaSmartPhoneThemeInfo><Summary>&e;</Summary>"
           "</VexaSmartPhoneThemeInfo>"}},
         "",
         L"Entity.theme"},
        // Entries past their caps count as missing.
        {"Huge.theme",
         {{"assets/picture/menu.png", big}, {"assets/xml/ThemeInfo.xml", hugeInfo}},
         "",
         L"Huge.theme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::wstring package = Package(c.file);
        ASSERT_TRUE(WriteZip(text::WideToUtf8(package), c.entries));
        std::wstring preview;
        std::wstring summary;
        CThemeResolve resolve;
        ASSERT_TRUE(resolve.Resolve(package, preview, summary, Out()));
        // The extension is joined without a dot: "Jpeg.theme" gives "Jpeg.themepng", for a JPEG
        // picture too. Each case has a file name of its own, so the plain name is still free and
        // no time is added.
        EXPECT_EQ(preview, Out() + L"/" + text::Utf8ToWide(c.file) + L"png");
        EXPECT_EQ(ReadFile(text::WideToUtf8(preview)), c.preview);
        EXPECT_EQ(summary, c.summary);
    }
}

// The preview file is created before the archive is looked at, so a package that minizip cannot
// open still leaves an empty file behind.
TEST_F(ThemeResolveTest, AFileThatIsNoArchiveGivesAnEmptyPreviewAndItsName) {
    const std::wstring package = Package("Plain.theme");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Resolve opens the file.
    std::ofstream(text::WideToUtf8(package)) << "not a zip archive";
    std::wstring preview;
    std::wstring summary;
    ASSERT_TRUE(CThemeResolve().Resolve(package, preview, summary, Out()));
    // Checked apart from the size, to tell an empty preview from one that was not created.
    EXPECT_TRUE(fs::exists(text::WideToUtf8(preview)));
    EXPECT_EQ(fs::file_size(text::WideToUtf8(preview)), 0u);
    EXPECT_EQ(summary, L"Plain.theme");
}

// Resolve checks both arguments before it assigns either output, so the caller's old values must
// survive a false.
TEST_F(ThemeResolveTest, MissingPackageOrFolderLeavesTheOutputsAlone) {
    const std::wstring package = Package("A.theme");
    // A real package, so that the last two cases can fail only because of their folder.
    ASSERT_TRUE(WriteZip(text::WideToUtf8(package), {{"assets/picture/menu.png", FakePng()}}));
    const struct {
        std::wstring package;
        std::wstring folder;
    } cases[] = {{L"", Out()},
                 {Package("missing.theme"), Out()},
                 {package, L""},
                 {package, Out() + L"/missing"}};
    for (const auto& c : cases) {
        std::wstring preview = L"kept";
        std::wstring summary = L"kept";
        EXPECT_FALSE(CThemeResolve().Resolve(c.package, preview, summary, c.folder));
        EXPECT_EQ(preview, L"kept");
        EXPECT_EQ(summary, L"kept");
    }
}

// The first call takes "Twice.themepng"; the second finds that name in use and has to choose
// another without touching the first file.
TEST_F(ThemeResolveTest, ASecondPreviewOfTheSamePackageGetsTheTimeInItsName) {
    const std::wstring package = Package("Twice.theme");
    ASSERT_TRUE(WriteZip(text::WideToUtf8(package), {{"assets/picture/menu.png", FakePng()}}));
    std::wstring first;
    std::wstring second;
    std::wstring summary;
    ASSERT_TRUE(CThemeResolve().Resolve(package, first, summary, Out()));
    // Taken before the second call, which reads the clock again for the name.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(CThemeResolve().Resolve(package, second, summary, Out()));
    ASSERT_NE(first, second);
    std::tm local{};
    localtime_r(&before, &local);
    const std::wstring year = std::to_wstring(local.tm_year + 1900);
    // A search from the end that may match only at position 0 is a test for a prefix. Just the
    // year is compared, because the seconds can move on between the two clock readings.
    EXPECT_EQ(second.rfind(Out() + L"/Twice.theme" + year, 0), 0u);
    EXPECT_EQ(second.substr(second.size() - 3), L"png");
    EXPECT_EQ(ReadFile(text::WideToUtf8(second)), FakePng());
    // The first preview must keep its bytes after the second one was written.
    EXPECT_EQ(ReadFile(text::WideToUtf8(first)), FakePng());
}

// The link sits at exactly the name that MakePreviewPath tries first. It has to count as taken, so
// the preview goes to a name with the time in it and the link's target keeps its text.
TEST_F(ThemeResolveTest, ALinkPlantedAtThePreviewNameIsNeverWrittenThrough) {
    const std::wstring package = Package("Linked.theme");
    ASSERT_TRUE(WriteZip(text::WideToUtf8(package), {{"assets/picture/menu.png", FakePng()}}));
    const fs::path victim = root_ / "victim.txt";
    std::ofstream(victim) << "keep me";
    // "Linked.theme" plus "png", without a dot, as Resolve forms the name.
    fs::create_symlink(victim, root_ / "out" / "Linked.themepng");
    std::wstring preview;
    std::wstring summary;
    ASSERT_TRUE(CThemeResolve().Resolve(package, preview, summary, Out()));
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_NE(preview, Out() + L"/Linked.themepng");
}

}  // namespace
}  // namespace vexa::themes::test
