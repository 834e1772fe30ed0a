// The manifest reader as a table: which package is offered, and when the manifest is broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/vernix/update_manifest.h"
#include "updater/vernix/update_version.h"
#include "updater/vernix/vernix.h"

namespace vexa::vernix {
namespace {

// Builds small manifests as text and feeds them straight to CheckManifestBody, with no network
// involved. Manifest wraps the packages and a base address in the root element, and Package writes
// one entry; the tables then pair such bodies with a running version and the expected result.
// Further tests cover the cutting of long descriptions and the reading of version texts, on which
// the choice of package rests.
std::string Manifest(const std::string& packages,
                     const std::string& base = "<baseLocation>http://h/u/</baseLocation>") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><application>" + base + packages +
           "</application>";
}

// The texts go in unescaped, so callers must pass valid XML; inner holds child elements such as
// desc.
std::string Package(const std::string& version, const std::string& id = "p.zip",
                    const std::string& inner = "") {
    return "<package id=\"" + id + "\" version=\"" + version + "\">" + inner + "</package>";
}

// The three expected texts count only for rows that offer a version. The other rows leave them
// empty and are checked for untouched outputs instead.
struct ManifestCase {
    const char* name;
    std::string body;
    std::wstring running;
    std::int32_t result;
    std::wstring version = L"";
    std::wstring url = L"";
    std::wstring desc = L"";
};

TEST(UpdateManifest, OffersTheLowestNewerPackageOrSaysWhyNot) {
    // The higher version stands first, so a reader that simply took the first newer package would
    // fail.
    const std::string twoNewer = Package("1.0.0.9", "nine.zip") + Package("1.0.0.5", "five.zip");
    const std::vector<ManifestCase> cases = {
        {"lowest newer wins", Manifest(twoNewer), L"1.0.0.3", LVSC_NEW_VERSION, L"1.0.0.5",
         L"http://h/u/five.zip"},
        {"whatever the order",
         Manifest(Package("1.0.0.5", "five.zip") + Package("1.0.0.9", "nine.zip")), L"1.0.0.3",
         LVSC_NEW_VERSION, L"1.0.0.5", L"http://h/u/five.zip"},
        {"older ones skipped", Manifest(Package("1.0.0.2", "a") + Package("1.0.1", "b")),
         L"1.0.0.3", LVSC_NEW_VERSION, L"1.0.1", L"http://h/u/b"},
        {"byte-order mark", "\xEF\xBB\xBF" + Manifest(twoNewer), L"1.0.0.3", LVSC_NEW_VERSION,
         L"1.0.0.5", L"http://h/u/five.zip"},
        {"short running version", Manifest(Package("1.2.0.0")), L"1.2", LVSC_UP_TO_DATE},
        {"same version", Manifest(Package("1.0.0.3")), L"1.0.0.3", LVSC_UP_TO_DATE},
        {"1..3 is 1.3.0.0", Manifest(Package("1..3")), L"1.2.9.9", LVSC_NEW_VERSION, L"1..3",
         L"http://h/u/p.zip"},
        {"1..3 not above 1.3", Manifest(Package("1..3")), L"1.3", LVSC_UP_TO_DATE},
        {"fifth piece ignored", Manifest(Package("1.2.3.4.5")), L"1.2.3.4", LVSC_UP_TO_DATE},
        {"-1 is the largest", Manifest(Package("1.-1")), L"1.4294967294.9.9", LVSC_NEW_VERSION,
         L"1.-1", L"http://h/u/p.zip"},
        {"no package", Manifest(""), L"1.0.0.0", LVSC_UP_TO_DATE},
        {"base without slash runs together",
         Manifest(Package("2", "f.zip"), "<baseLocation>http://h/u</baseLocation>"), L"1",
         LVSC_NEW_VERSION, L"2", L"http://h/uf.zip"},
        {"description", Manifest(Package("2", "f", "<desc>修复\n问题</desc>")), L"1",
         LVSC_NEW_VERSION, L"2", L"http://h/u/f", L"修复\n问题"},
        {"no baseLocation", Manifest(Package("2"), ""), L"1", LVSC_BAD_MANIFEST},
        {"one package without id", Manifest(Package("2") + "<package version=\"3\"/>"), L"1",
         LVSC_BAD_MANIFEST},
        {"package without version", Manifest("<package id=\"x\"/>"), L"1", LVSC_BAD_MANIFEST},
        {"other root", "<manifest><baseLocation>x</baseLocation></manifest>", L"1",
         LVSC_BAD_MANIFEST},
        {"not well-formed", "<application><baseLocation>", L"1", LVSC_BAD_MANIFEST},
        {"empty", "", L"1", LVSC_BAD_MANIFEST},
        {"only a byte-order mark", "\xEF\xBB\xBF", L"1", LVSC_BAD_MANIFEST},
        {"address too long for its output", Manifest(Package("2", std::string(600, 'a'))), L"1",
         LVSC_BAD_MANIFEST},
    };
    for (const ManifestCase& c : cases) {
        // Names the row in failure messages, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // Fresh marker texts for each row show whether the reader wrote to an output; it may do so
        // only when it offers a version.
        wchar_t version[kVernixVersionChars] = L"untouched";
        wchar_t url[kVernixUrlChars] = L"untouched";
        wchar_t desc[kVernixDescChars] = L"untouched";
        EXPECT_EQ(CheckManifestBody(c.body, c.running, version, url, desc), c.result);
        if (c.result == LVSC_NEW_VERSION) {
            EXPECT_EQ(std::wstring(version), c.version);
            EXPECT_EQ(std::wstring(url), c.url);
            EXPECT_EQ(std::wstring(desc), c.desc);
        } else {
            EXPECT_EQ(std::wstring(version), L"untouched");
            EXPECT_EQ(std::wstring(url), L"untouched");
            EXPECT_EQ(std::wstring(desc), L"untouched");
        }
    }
}

TEST(UpdateManifest, ALongDescriptionIsCutToItsBuffer) {
    const std::string body =
        Manifest(Package("2", "f", "<desc>" + std::string(5000, 'd') + "</desc>"));
    // The buffer is 8 characters longer than the reader may use and filled with '#', so a write
    // past the limit becomes visible.
    std::vector<wchar_t> desc(kVernixDescChars + 8, L'#');
    wchar_t version[kVernixVersionChars];
    wchar_t url[kVernixUrlChars];
    ASSERT_EQ(CheckManifestBody(body, L"1", version, url, desc.data()), LVSC_NEW_VERSION);
    // Of the 5000 characters kVernixDescChars - 1 remain, which leaves room for the terminating
    // zero.
    EXPECT_EQ(std::wstring(desc.data()), std::wstring(kVernixDescChars - 1, L'd'));
    // This is the first character beyond the permitted length, so it must still hold its filler.
    EXPECT_EQ(desc[kVernixDescChars], L'#');
}

TEST(UpdateVersion, ReadsPiecesLikeTheRunTimeConversion) {
    // A piece is read up to its first unsuitable character, and one without digits gives 0. In "
    // 7x.+3.-1" the leading space is skipped and reading stops at x, giving 7; "+3" gives 3; -1
    // wraps to 0xFFFFFFFF; the absent fourth piece is 0. Values outside the signed 32-bit range
    // are clamped before they become unsigned: 99999999999 gives 0x7FFFFFFF and its negative gives
    // 0x80000000.
    const std::vector<std::pair<std::wstring, UpdateVersion>> cases = {
        {L"", {0, 0, 0, 0}},
        {L"1.2", {1, 2, 0, 0}},
        {L".1..2.", {1, 2, 0, 0}},
        {L" 7x.+3.-1", {7, 3, 0xFFFFFFFFu, 0}},
        {L"a.b", {0, 0, 0, 0}},
        {L"99999999999.1", {0x7FFFFFFFu, 1, 0, 0}},
        {L"-99999999999", {0x80000000u, 0, 0, 0}},
    };
    for (const auto& [text, expected] : cases) {
        // The text is narrowed just for the failure message; the table holds ASCII only.
        EXPECT_EQ(ParseUpdateVersion(text), expected) << std::string(text.begin(), text.end());
    }
}

}  // namespace
}  // namespace vexa::vernix
