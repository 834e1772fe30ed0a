// The Renovix program as the main program starts it: through a proxy whose credentials come on
// standard input, updating a temporary install folder and starting the main program again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/file_version.h"
#include "platform/base/process.h"
#include "servicesim/services/update_package.h"
#include "servicesim/signing_key.h"
#include "testsupport/service_simulator_fixture.h"
#include "updater/vernix/vernix.h"

namespace vexa::renovix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built Renovix program as a child process against the simulated services and judges it
// by what it leaves behind: exit code, replaced files, backups, log text and recorded requests. A
// test first stores the services' public key in the settings, then fills an install folder, starts
// Renovix with a manifest address and waits for the restarted main program to drop a marker file.
// The first test uses a shell script as the main program and goes through a proxy. The second uses
// real version-carrying binaries and asks the update library before and after the install, so both
// sides must agree on the version.
class RenovixProgramTest : public test::ServiceSimulatorTest {
  protected:
    static std::string Renovix() { return std::string(std::getenv("VEXA_BIN_DIR")) + "/Renovix"; }

    // Renovix reads this key from its settings to verify the package signature; without it the
    // worker refuses to install. The 32 key bytes are written as hex text, so both tests call this
    // before starting the program.
    void TrustTheServicesKey() {
        ASSERT_TRUE(services_.Key());
        WriteSettings(
            "UpdatePublicKey=" + servicesim::ToHex(services_.Key()->publicKey.data(), 32) + "\n");
    }

    // A copy of the built stand-in program (it only notes that it was started) carrying
    // `version`.
    std::string StandInOfVersion(const std::string& path, const platform::FileVersion& version) {
        // copy_file does not create missing parent folders, so they are made first.
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(VEXA_VERSION_STAND_IN, path, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(platform::WriteFileVersion(path, version)) << path;
        return path;
    }

    // Asks the update library directly, in the test's own process, and keeps just the result code.
    // Text is widened character by character, which is right for the ASCII versions and addresses
    // used here.
    std::int32_t CheckFor(const std::string& running, const std::string& manifest) {
        wchar_t version[kVernixVersionChars] = L"";
        wchar_t url[kVernixUrlChars] = L"";
        wchar_t description[kVernixDescChars] = L"";
        const std::wstring address(manifest.begin(), manifest.end());
        const std::wstring current(running.begin(), running.end());
        return libVernix_Check(current.c_str(), address.c_str(), version, url, description);
    }
};

TEST_F(RenovixProgramTest, UpdatesThroughTheProxyWithCredentialsFromStandardInput) {
    TrustTheServicesKey();
    const std::string install = folders_.root() + "/install folder";
    // The script finds its folder from its own path, so the marker lands in the install folder
    // whatever the working directory is. The space in the folder name also checks that paths
    // survive as single arguments.
    folders_.WriteFile("install folder/VexaPhoneZunari",
                       "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n");
    // A freshly written file has no execute permission, and the restart at the end needs it.
    fs::permissions(install + "/VexaPhoneZunari", fs::perms::owner_all);
    folders_.WriteFile("install folder/readme.txt", "old readme");

    const std::string program = Renovix();
    const std::string proxy = "127.0.0.1:" + std::to_string(services_.Port());
    // With sh -c the first extra argument becomes $0 and the rest become "$@", so the program and
    // its arguments need no further quoting. The pipe feeds the credentials line to standard
    // input, and the exit code is that of Renovix as the last command in the pipeline.
    const platform::RunResult run = platform::RunAndCapture(
        {"/bin/sh", "-c", "printf 'user:secret\\n' | \"$0\" \"$@\"", program, "-lang",
         "RenovixCn.dll", "-app", "VexaPhoneZunari", "-ver", "1.0.1.0", "-url",
         services_.BaseAddress() + servicesim::kUpdateManifestPath, "-d", install, "-x", proxy,
         "-U", "-"},
        60000);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(test::TempFolders::ReadFile(install + "/readme.txt"), "VexaPhoneZunari 1.0.2.0\n");
    EXPECT_EQ(test::TempFolders::ReadFile(install + "/update_backup/v1.0.1.0/readme.txt"),
              "old readme");
    // The restarted program runs independently of Renovix and may write its marker later, so this
    // polls for up to 100 x 50 ms = 5 s.
    for (int i = 0; i < 100 && !fs::exists(install + "/restarted.txt"); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(fs::exists(install + "/restarted.txt"));

    const auto requests = services_.Log().All();
    // An empty log would let the loop below pass without checking anything.
    ASSERT_GE(requests.size(), 3u);  // manifest, package, signature
    for (const servicesim::ServiceRequest& request : requests) {
        EXPECT_TRUE(request.viaProxy) << request.path;
        EXPECT_EQ(request.Header("proxy-authorization"), "Basic dXNlcjpzZWNyZXQ=") << request.path;
    }
    const std::string log =
        test::TempFolders::ReadFile(folders_.programFolder() + "/log/Renovix.log");
    EXPECT_NE(log.find("update to version 1.0.2.0 complete."), std::string::npos);
    // The password came in on standard input and must not reach the log in plain text.
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

// The whole round: the installed main program carries 1.0.1.0, the download server offers
// 1.0.2.0, Renovix installs a package whose main program was built as 1.0.2.0 and files the old
// one under its own version, and a check with the installed program's version finds nothing
// newer.
TEST_F(RenovixProgramTest, AnInstalledUpdateCarriesItsVersionAndIsNotOfferedAgain) {
    TrustTheServicesKey();
    const std::string install = folders_.root() + "/install";
    const std::string installed = install + "/VexaPhoneZunari";
    StandInOfVersion(installed, {1, 0, 1, 0});
    const std::string built = test::TempFolders::ReadFile(
        StandInOfVersion(folders_.root() + "/built/VexaPhoneZunari", {1, 0, 2, 0}));
    const std::string package = "VexaPhoneZunari-1.0.2.0-built.zip";
    services_.Update().AddPackage(
        package,
        servicesim::MakeUpdatePackage({{"VexaPhoneZunari", built, servicesim::kUnixProgramMode}}));
    services_.Update().SetManifest(
        "manifest_built.xml", servicesim::UpdateManifestText({{package, "1.0.2.0", "新版本"}}));
    const std::string manifest =
        services_.BaseAddress() + servicesim::kUpdateFolder + "manifest_built.xml";

    // The version given to Renovix comes from the installed file, not from a literal, just as the
    // later comparison does.
    const std::string running = platform::FileVersionText(*platform::ReadFileVersion(installed));
    ASSERT_EQ(running, "1.0.1.0");
    // This first answer proves that the manifest does offer something, so the up-to-date answer at
    // the end can come only from the changed version.
    ASSERT_EQ(CheckFor(running, manifest), LVSC_NEW_VERSION);
    const platform::RunResult run =
        platform::RunAndCapture({Renovix(), "-lang", "RenovixCn.dll", "-app", "VexaPhoneZunari",
                                 "-ver", running, "-url", manifest, "-d", install},
                                60000);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;

    const auto now = platform::ReadFileVersion(installed);
    ASSERT_TRUE(now);
    EXPECT_EQ(platform::FileVersionText(*now), "1.0.2.0");
    EXPECT_EQ(platform::ReadFileVersion(install + "/update_backup/v1.0.1.0/VexaPhoneZunari"),
              (platform::FileVersion{1, 0, 1, 0}));
    // Allows up to 200 x 50 ms = 10 s for the new program to start and write its marker.
    for (int i = 0; i < 200 && !fs::exists(install + "/started.txt"); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(fs::exists(install + "/started.txt")) << "the new main program was started";
    EXPECT_EQ(CheckFor(platform::FileVersionText(*now), manifest), LVSC_UP_TO_DATE);
}

}  // namespace
}  // namespace vexa::renovix
