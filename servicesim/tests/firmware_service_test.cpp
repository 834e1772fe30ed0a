// The firmware interface of the simulated services: manifests by key, the revision list, the
// offered archive with its metadata and its signature under the build tree's test key.
#include <httplib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "outside/apsis/apk_archive.h"
#include "servicesim/service_simulator.h"

namespace vexa::servicesim {
namespace {

class FirmwareServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services_.Start()); }

    // Uses EXPECT because the fatal ASSERT macros work only in functions that return void. Without
    // an answer it returns empty text, so the caller's own checks fail next instead of a null
    // result being read.
    std::string Get(const std::string& target, int expectedStatus = 200) {
        httplib::Client client("127.0.0.1", services_.Port());
        const auto answer = client.Get(target);
        EXPECT_TRUE(answer);
        if (!answer) {
            return {};
        }
        EXPECT_EQ(answer->status, expectedStatus) << target;
        return answer->body;
    }

    ServiceSimulator services_;
};

TEST_F(FirmwareServiceTest, ManifestsOfferNewerNotNewerOrNothingByKey) {
    const std::string newer = Get("/?q=interface/mobilefirmware&phonetype=Z1");
    EXPECT_NE(newer.find("tessel-manifest 1\nproject=Z1\n"), std::string::npos);
    EXPECT_NE(newer.find("offer=Z1_V2.2.0_20140501\n"), std::string::npos);
    // The announced size has to equal the archive really served, since the same archive is fetched
    // and compared in the next test.
    EXPECT_NE(newer.find("size=" + std::to_string(services_.Firmware().Archive().size()) + "\n"),
              std::string::npos);
    EXPECT_NE(newer.find("url=" + services_.BaseAddress() + kFirmwareArchivePath + "\n"),
              std::string::npos);
    // The line break inside the notes arrives as a backslash and an "n", which keeps the manifest
    // at one line per field.
    EXPECT_NE(newer.find("notes=1. 优化通话音质\\n2."), std::string::npos);

    EXPECT_NE(Get("/?q=interface/mobilefirmware&phonetype=Z1_BETA").find("offer=Z1_BETA_V2.0.0"),
              std::string::npos);
    // An unknown key is no error: the status is 200 and the manifest stops after the project line.
    // The whole text is compared, so a stray offer line would show.
    EXPECT_EQ(Get("/?q=interface/mobilefirmware&phonetype=Q9"), "tessel-manifest 1\nproject=Q9\n");

    // An offer can be set while the server runs, and its size is free of the real archive:
    // 314572800 is 300 times 1024 times 1024. The note holds one backslash, which the manifest
    // must double so that it cannot be read as the start of an escape.
    services_.Firmware().SetOffer("Q9", FirmwareOffer{"Q9_V1.0_20150101", "d", "a\\b", 314572800});
    const std::string set = Get("/?q=interface/mobilefirmware&phonetype=Q9");
    EXPECT_NE(set.find("size=314572800\n"), std::string::npos);
    EXPECT_NE(set.find("notes=a\\\\b\n"), std::string::npos);
}

TEST_F(FirmwareServiceTest, TheArchiveNamesItsVersionAndIsSignedWithTheTestKey) {
    const std::string archive = Get(kFirmwareArchivePath);
    ASSERT_EQ(archive, services_.Firmware().Archive());
    auto zip = apsis::ApkArchive::OpenMemory(
        {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()});
    ASSERT_TRUE(zip);
    std::vector<std::uint8_t> metadata;
    ASSERT_EQ(zip->Read("META-INF/com/android/metadata", 4096, metadata), apsis::EntryRead::kOk);
    const std::string text(metadata.begin(), metadata.end());
    // Only the first line is compared, so further metadata lines may change freely.
    EXPECT_EQ(text.substr(0, text.find('\n')), "post-build=Z1_V2.2.0_20140501");

    ASSERT_TRUE(services_.Key()) << "the build makes the test key";
    const std::string signature = Get(kFirmwareSignaturePath);
    EXPECT_TRUE(VerifyDetached(services_.Key()->publicKey, archive, signature));
    // One added byte is enough to make the signature fail.
    EXPECT_FALSE(VerifyDetached(services_.Key()->publicKey, archive + "x", signature));
    // The public half beside the secret one is the same key.
    std::ifstream publicFile(DefaultSigningKeyPath().substr(0, DefaultSigningKeyPath().size() - 4) +
                             ".pub");
    // The path above swaps the last four characters of the secret file's name for ".pub". Reading
    // with >> stops at white space, which leaves out the newline that ends the file.
    std::string publicHex;
    publicFile >> publicHex;
    // The loaded public key was derived from the secret file, so equality proves that the two
    // files belong together.
    EXPECT_EQ(publicHex, ToHex(services_.Key()->publicKey.data(), 32));
}

TEST_F(FirmwareServiceTest, TheRevisionListIsServed) {
    EXPECT_EQ(Get(kRevisionListPath), services_.Firmware().RevisionList());
}

}  // namespace
}  // namespace vexa::servicesim
