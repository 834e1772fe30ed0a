// The package's signature check, its public key from the settings, the translation file, and
// the transfer's cancel, stall and short write.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/text_convert.h"
#include "servicesim/service_simulator.h"
#include "testsupport/temp_folders.h"
#include "updater/renovix/package_download.h"
#include "updater/renovix/package_file.h"
#include "updater/renovix/renovix_strings.h"

namespace vexa::renovix {
namespace {

using namespace std::chrono_literals;

// Signs with a fresh key pair, then spoils one input at a time (bytes, signature, key), so each
// refusal has a single cause.
TEST(PackageFile, OnlyTheRightKeyAndBytesVerify) {
    ASSERT_GE(sodium_init(), 0);
    UpdatePublicKey key{};
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(key.data(), secret);
    // libsodium writes the signature into this buffer, so it must have its full size beforehand.
    // The length output is passed as nullptr because a detached signature always fills
    // crypto_sign_BYTES.
    std::string signature(crypto_sign_BYTES, '\0');
    const std::string bytes = "package bytes";
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         secret);
    EXPECT_TRUE(VerifyPackageSignature(bytes, signature, key));
    EXPECT_FALSE(VerifyPackageSignature(bytes + "x", signature, key));
    // This leaves 63 bytes. libsodium's verify call takes no signature length, so a short one has
    // to be refused before it gets there.
    EXPECT_FALSE(VerifyPackageSignature(bytes, signature.substr(1), key));
    UpdatePublicKey other = key;
    // Flipping a single bit is enough to make it another key.
    other[0] ^= 1;
    EXPECT_FALSE(VerifyPackageSignature(bytes, signature, other));

    // 64 hex digits give 32 bytes, each "aa" becoming 0xAA; the space before and the line end
    // after the digits are ignored.
    EXPECT_EQ(ParseUpdatePublicKey(L" " + std::wstring(64, L'a') + L"\n"),
              std::optional<UpdatePublicKey>(UpdatePublicKey{[] {
                  UpdatePublicKey k;
                  k.fill(0xAA);
                  return k;
              }()}));
    EXPECT_FALSE(ParseUpdatePublicKey(L""));
    EXPECT_FALSE(ParseUpdatePublicKey(std::wstring(63, L'a')));
    // Has the right length of 64, so it is the characters "zz" that are refused here.
    EXPECT_FALSE(ParseUpdatePublicKey(std::wstring(62, L'a') + L"zz"));
}

TEST(PackageFile, ThePublicKeyComesFromTheSettings) {
    test::TempFolders folders;
    // Nothing has been written to the settings yet, so there is no key. The call below finds the
    // one added afterwards, so this first miss must not be remembered.
    EXPECT_FALSE(ReadUpdatePublicKey());
    folders.WriteFile("program/Mobivane.ini",
                      "[config]\nUpdatePublicKey=" + std::string(64, '0') + "\n");
    EXPECT_EQ(ReadUpdatePublicKey(), std::optional<UpdatePublicKey>(UpdatePublicKey{}));
}

TEST(RenovixStrings, ATranslationFileReplacesTextsAndIsNeverCode) {
    test::TempFolders folders;
    // The lines cover the cases in turn: no '=' at all, a Windows line end, an escaped line end
    // inside the text, a key that is no number, and a number that is not in the table.
    folders.WriteFile("install/RenovixCn.strings",
                      "# 中文\n129=VEXA - 应用程序升级\r\n141=升级完成。\\n请稍候\nx=y\n999=no\n");
    RenovixStrings strings;
    const std::wstring install = text::Utf8ToWide(folders.root() + "/install");
    EXPECT_FALSE(strings.LoadTranslation(install, L"Missing.dll"));
    // The folder part is dropped, so "../elsewhere/" does not lead out and the file in the install
    // folder is read.
    EXPECT_TRUE(strings.LoadTranslation(install, L"../elsewhere/RenovixCn.dll"));
    EXPECT_EQ(strings.Get(kIdsCaption), L"VEXA - 应用程序升级");
    EXPECT_EQ(strings.Get(kIdsComplete), L"升级完成。\n请稍候");
    // The file has no line for this number, so the English text remains.
    EXPECT_EQ(strings.Get(kIdsOk), L"OK");
    EXPECT_EQ(strings.Get(999), L"");
}

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services_.Start()); }
    std::string Url(const std::string& id) const {
        return services_.BaseAddress() + servicesim::kUpdatePackageFolder + id;
    }
    servicesim::ServiceSimulator services_;
    // Atomic because one test sets it from a second thread while the transfer reads it.
    std::atomic<bool> cancel_{false};
};

TEST_F(DownloadTest, CancelEndsAStalledTransfer) {
    services_.Faults().Set({servicesim::Fault::kStall, "-stall.zip"});
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::uint64_t> reports;
    // DownloadToFile blocks this thread, so the cancel has to come from another one. The 1.5 s
    // leave time for some bytes to arrive, which the check on `reports` needs.
    std::thread canceller([this] {
        std::this_thread::sleep_for(1500ms);
        cancel_ = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const DownloadResult result = DownloadToFile(
        Url(servicesim::kStallingUpdatePackage), fd, {}, cancel_,
        [&](std::uint64_t, std::uint64_t done) { reports.push_back(done); },
        DownloadLimits{15, 120});
    // Must come before the fixture and the thread object go away: the thread uses cancel_, and
    // destroying a thread that was not joined ends the program.
    canceller.join();
    ::close(fd);
    EXPECT_EQ(result, DownloadResult::kCanceled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "not the stall limit";
    ASSERT_FALSE(reports.empty());
    // 1500 ms at one report per 300 ms makes 5; the bound of 7 leaves room for two more.
    EXPECT_LE(reports.size(), 7u);  // at most one report per 300 ms
}

TEST_F(DownloadTest, AStalledServerTimesOutAndAShortWriteFails) {
    services_.Faults().Set({servicesim::Fault::kStall, "-stall.zip"});
    // Writing to /dev/null succeeds, so the failure expected below must come from the transfer
    // itself.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(DownloadToFile(Url(servicesim::kStallingUpdatePackage), null, {}, cancel_, {},
                             DownloadLimits{5, 2}),
              DownloadResult::kFailed);
    ::close(null);
    // Lifts the stall so that the checks below fail or pass for their own reasons.
    services_.Faults().Clear();
    // /dev/full opens normally but refuses each write as if the disk were full, which gives a
    // write error without filling one.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(DownloadToFile(Url(servicesim::kSampleUpdatePackage), full, {}, cancel_, {}),
              DownloadResult::kFailed);
    ::close(full);
    // A body over the limit of 16 bytes gives no result at all rather than its first 16 bytes.
    EXPECT_EQ(DownloadSmall(Url(servicesim::kSampleUpdatePackage), 16, {}, cancel_), std::nullopt);
    EXPECT_EQ(DownloadSmall(Url("missing.zip"), 1024, {}, cancel_), std::nullopt);
    // The signature beside the package is the raw 64 bytes, not hex text.
    EXPECT_EQ(DownloadSmall(Url(std::string(servicesim::kSampleUpdatePackage) + ".sig"), 1024, {},
                            cancel_)
                  ->size(),
              64u);
}

}  // namespace
}  // namespace vexa::renovix
