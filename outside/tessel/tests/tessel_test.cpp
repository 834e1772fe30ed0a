// libTessel through its exported calls: version texts, manifests from files, comparisons.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "outside/tessel/manifest.h"
#include "outside/tessel/tessel.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

// A date may be missing, the project may contain a hyphen, and the last project has exactly 32
// characters, the longest allowed. The beta key is the same for official and beta versions.
TEST(TesselProjectInfo, SplitsVersionTextsIntoChannelKeys) {
    struct Case {
        const wchar_t* text;
        const wchar_t* official;
        int beta;
    };
    const Case accepted[] = {
        {L"Z1_V2.1.0_20140301", L"Z1", 0},
        {L"Z1_BETA_V2.2.0_20140501", L"Z1", 1},
        {L"VX-M100_V3", L"VX-M100", 0},
        {L"abcdefghijklmnopqrstuvwxyz012345_V1.2.3.4.5", L"abcdefghijklmnopqrstuvwxyz012345", 0},
    };
    for (const Case& c : accepted) {
        std::wstring official, beta;
        int isBeta = -1;
        ASSERT_TRUE(libTessel_ParseProjectInfo(c.text, 0, &official, &beta, &isBeta))
            << vexa::text::WideToUtf8(c.text);
        EXPECT_EQ(official, c.official);
        EXPECT_EQ(beta, std::wstring(c.official) + L"_BETA");
        EXPECT_EQ(isBeta, c.beta);
    }
    // Only the official key, as the flash asks for it.
    std::wstring official;
    EXPECT_TRUE(libTessel_ParseProjectInfo(L"Z1_V2.1.0_20140301", 0, &official, nullptr, nullptr));
    EXPECT_EQ(official, L"Z1");
}

// The texts break different rules: in "Z1_BETAV2.1" the mark lacks its underscore, so a "V" is
// expected where "B" stands; "Z1_V1234567890" has ten digits in one number; the last project has
// 33 characters.
TEST(TesselProjectInfo, RefusesTextsOutsideTheGrammarAndLeavesTheOutsAlone) {
    const wchar_t* refused[] = {
        L"",
        L"Z1",
        L"_V2.1.0",
        L"Z1_2.1.0",
        L"Z1_V",
        L"Z1_V2..1",
        L"Z1_V2.1.",
        L"Z1_V2.1_2014",
        L"Z1_V2.1_20140301_x",
        L"Z1_BETAV2.1",
        L"Z 1_V2.1",
        L"Z1/..%_V2.1",
        L"Z1_V1234567890",
        L"abcdefghijklmnopqrstuvwxyz0123456_V1",
    };
    // A text over 128 characters, though of the right form.
    std::wstring longText = L"Z1_V1";
    // Five characters plus 70 times two make 145, above the limit of 128, while the rest of the
    // grammar is kept.
    for (int i = 0; i < 70; ++i) {
        longText += L".1";
    }
    std::wstring key;
    EXPECT_FALSE(libTessel_ParseProjectInfo(longText.c_str(), 0, &key, nullptr, nullptr));
    for (const wchar_t* text : refused) {
        // The marks "kept" and 7 differ from what a successful call would write, since the flag is
        // only set to 0 or 1.
        std::wstring official = L"kept", beta = L"kept";
        int isBeta = 7;
        EXPECT_FALSE(libTessel_ParseProjectInfo(text, 0, &official, &beta, &isBeta))
            << vexa::text::WideToUtf8(text);
        EXPECT_EQ(official, L"kept");
        EXPECT_EQ(beta, L"kept");
        EXPECT_EQ(isBeta, 7);
    }
    std::wstring official;
    // A null version, flags other than 0 and a null official key are refused in turn, though the
    // rest of each call is valid.
    EXPECT_FALSE(libTessel_ParseProjectInfo(nullptr, 0, &official, nullptr, nullptr));
    EXPECT_FALSE(libTessel_ParseProjectInfo(L"Z1_V1", 1, &official, nullptr, nullptr));
    EXPECT_FALSE(libTessel_ParseProjectInfo(L"Z1_V1", 0, nullptr, nullptr, nullptr));
}

// The cases separate number order from text order (2.10 against 2.9), let the first difference
// decide (3.0 against 2.99.99), and show that with one date missing, equal numbers make equal
// versions. In the beta case the lower numbers alone decide.
TEST(TesselIsNewVersion, ComparesDottedNumbersThenDates) {
    struct Case {
        const wchar_t* offered;
        const wchar_t* current;
        int newer;
    };
    const Case cases[] = {
        {L"Z1_V2.2.0_20140501", L"Z1_V2.1.0_20140301", 1},
        {L"Z1_V2.1.0_20140301", L"Z1_V2.1.0_20140301", 0},
        {L"Z1_V2.0.9_20150101", L"Z1_V2.1.0_20140301", 0},
        {L"Z1_V2.10_20140101", L"Z1_V2.9_20140101", 1},
        {L"Z1_V2.1.0.1", L"Z1_V2.1", 1},
        {L"Z1_V2.1.0", L"Z1_V2.1", 0},
        {L"Z1_V2.1_20140302", L"Z1_V2.1_20140301", 1},
        {L"Z1_V2.1", L"Z1_V2.1_20140301", 0},
        {L"Z1_BETA_V2.0.0_20140101", L"Z1_V2.1.0_20140301", 0},
        {L"V3.0", L"Z1_V2.1.0_20140301", 1},
        {L"3.0", L"2.99.99", 1},
        {L"999999999.0", L"999999998.999999999", 1},
    };
    for (const Case& c : cases) {
        int newer = -1;
        ASSERT_TRUE(libTessel_IsNewVersion(c.offered, c.current, &newer))
            << vexa::text::WideToUtf8(c.offered);
        EXPECT_EQ(newer, c.newer) << vexa::text::WideToUtf8(c.offered);
    }
    int newer = 5;
    EXPECT_FALSE(libTessel_IsNewVersion(L"latest", L"Z1_V2.1", &newer));
    EXPECT_FALSE(libTessel_IsNewVersion(L"Z1_V2.1", L"", &newer));
    // Split at the underscore, "V2.1" would be the project, but a dot is not allowed there; read
    // as a bare version, the text may carry no date. Both readings fail.
    EXPECT_FALSE(libTessel_IsNewVersion(L"V2.1_20140101", L"2.0", &newer));
    EXPECT_EQ(newer, 5);
    EXPECT_FALSE(libTessel_IsNewVersion(L"2.1", L"2.0", nullptr));
}

class TesselCheckTest : public vexa::test::TempFoldersTest {
  protected:
    // The outs start with "-" and 0, so a test can tell an untouched out from a filled one.
    struct Outs {
        std::wstring project = L"-", version = L"-", date = L"-", url = L"-", notes = L"-";
        int size = 0;
    };

    // Writes the text to a file first, because libTessel_Check takes a path; `transfer` stands for
    // the download result and is 0 unless a test wants a failure.
    int Check(const std::string& manifest, Outs& outs, int transfer = 0) {
        const std::wstring path =
            vexa::text::Utf8ToWide(folders_.WriteFile("Z1.manifest", manifest));
        return libTessel_Check(transfer, path.c_str(), &outs.project, &outs.size, &outs.version,
                               &outs.date, &outs.url, &outs.notes);
    }
};

TEST_F(TesselCheckTest, AnOfferFillsEveryOut) {
    Outs outs;
    // One text mixes both line ends, a blank line, the largest size, an unknown key and a last
    // line without a line end. In the file the notes hold two backslashes between "a" and "b",
    // which become one.
    ASSERT_EQ(Check("tessel-manifest 1\r\nproject=Z1\r\noffer=Z1_V2.2.0_20140501\n\n"
                    "date=2014-05-01\nsize=2147483647\nurl=http://h/update.zip\n"
                    "notes=1. 音质\\n2. a\\\\b\nfuture=ignored",
                    outs),
              TESSEL_CHECK_OFFER);
    EXPECT_EQ(outs.project, L"Z1");
    EXPECT_EQ(outs.version, L"Z1_V2.2.0_20140501");
    EXPECT_EQ(outs.date, L"2014-05-01");
    EXPECT_EQ(outs.size, INT_MAX);
    EXPECT_EQ(outs.url, L"http://h/update.zip");
    EXPECT_EQ(outs.notes, L"1. 音质\n2. a\\b");
}

TEST_F(TesselCheckTest, NoOfferMalformedAndFailedTransfersLeaveTheOutsAlone) {
    // A complete offer, so in the cases built on it the changed first line or the added line is
    // the cause of the refusal.
    const std::string offer = "offer=Z1_V2\nsize=10\nurl=http://h/u.zip\n";
    struct Case {
        std::string manifest;
        int result;
    };
    // An empty offer needs no url, so the second case is still a valid manifest. 2147483648 is one
    // above the largest size, and the long notes reach the byte limit alone, so the other lines
    // push the file past it.
    const Case cases[] = {
        {"tessel-manifest 1\nproject=Z1\n", TESSEL_CHECK_NO_OFFER},
        {"tessel-manifest 1\noffer=\nsize=1\n", TESSEL_CHECK_NO_OFFER},
        {"", TESSEL_CHECK_UNREADABLE},
        {"<html>404</html>", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 2\n" + offer, TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\n" + offer + "offer=again\n", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\n" + offer + "no equals sign\n", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\n" + offer + "notes=bad\\t escape\n", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\n" + offer + "notes=cut\\", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\noffer=Z1_V2\nsize=2147483648\nurl=http://h/u\n",
         TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\noffer=Z1_V2\nsize=-1\nurl=http://h/u\n", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\noffer=Z1_V2\nurl=http://h/u\n", TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\noffer=Z1_V2\nsize=1\nurl=file:///etc/passwd\n",
         TESSEL_CHECK_UNREADABLE},
        {"tessel-manifest 1\n" + offer +
             "notes=" + std::string(vexa::tessel::kMaxManifestBytes, 'x') + "\n",
         TESSEL_CHECK_UNREADABLE},
    };
    for (const Case& c : cases) {
        Outs outs;
        EXPECT_EQ(Check(c.manifest, outs), c.result) << c.manifest.substr(0, 80);
        EXPECT_EQ(outs.version, L"-");
        EXPECT_EQ(outs.size, 0);
    }
    Outs outs;
    // The file holds a valid offer; the transfer result 7 wins because it is tested before the
    // file is opened.
    EXPECT_EQ(Check("tessel-manifest 1\n" + offer, outs, 7), TESSEL_CHECK_TRANSFER_FAILED);
    EXPECT_EQ(outs.version, L"-");
    EXPECT_EQ(libTessel_Check(0, L"/no/such/manifest", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr),
              TESSEL_CHECK_UNREADABLE);
    EXPECT_EQ(libTessel_Check(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              TESSEL_CHECK_BAD_ARGUMENT);
}

}  // namespace
