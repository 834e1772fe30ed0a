// The device link's settings file, its defaults and the bridge port variable.
#include "korlib/connect/link_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/temp_folders.h"

namespace {

// The port variable belongs to the whole process, so it is removed before and after each test;
// otherwise a value from the shell or an earlier test would decide the bridge port.
class LinkSettingsTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override { unsetenv(kBridgePortVariable); }
    void TearDown() override { unsetenv(kBridgePortVariable); }
    // Replaces the whole file, so settings from an earlier call do not linger.
    void WriteSettings(const std::string& text) const {
        folders_.WriteFile("program/Korlib.ini", text);
    }
};

TEST_F(LinkSettingsTest, DefaultsWithoutFileOrVariable) {
    const LinkSettings settings = ReadLinkSettings();
    EXPECT_EQ(settings.bridgeProgram, "adb");
    EXPECT_EQ(settings.bridgePort, 5037);
    EXPECT_EQ(settings.phoneChannelPort, 8961);
    EXPECT_EQ(settings.discoveryAddress, "255.255.255.255");
    EXPECT_EQ(settings.discoveryPort, 12550);
    EXPECT_EQ(settings.installHandOffPort, 16766);
}

TEST_F(LinkSettingsTest, FileValuesWinAndUnusableOnesFallBack) {
    WriteSettings(
        "[bridge]\nProgram=tools/adb\nPort=6001\n"
        "[phone]\nChannelPort=18961\n"
        "[discovery]\nAddress=127.0.0.9\nPort=22550\n"
        "[handoff]\nPort=26766\n");
    // The variable differs from both the file's port and the default, so the result shows which
    // source won: 6001 from the file.
    setenv(kBridgePortVariable, "7001", 1);
    LinkSettings settings = ReadLinkSettings();
    EXPECT_EQ(settings.bridgeProgram, "tools/adb");
    EXPECT_EQ(settings.bridgePort, 6001);
    EXPECT_EQ(settings.phoneChannelPort, 18961);
    EXPECT_EQ(settings.discoveryAddress, "127.0.0.9");
    EXPECT_EQ(settings.discoveryPort, 22550);
    EXPECT_EQ(settings.installHandOffPort, 26766);

    // One kind of bad value each: a port one above 65535, port zero, an address of three parts,
    // digits followed by a letter, and a negative port.
    WriteSettings(
        "[bridge]\nPort=65536\n[phone]\nChannelPort=0\n"
        "[discovery]\nAddress=255.255.255\nPort=12x\n[handoff]\nPort=-1\n");
    settings = ReadLinkSettings();
    EXPECT_EQ(settings.bridgePort, 7001);  // the variable, as the file's value is unusable
    EXPECT_EQ(settings.phoneChannelPort, 8961);
    EXPECT_EQ(settings.discoveryAddress, "255.255.255.255");
    EXPECT_EQ(settings.discoveryPort, 12550);
    EXPECT_EQ(settings.installHandOffPort, 16766);

    // The file still holds 65536, so now both sources are unusable and the built-in port is left.
    setenv(kBridgePortVariable, "not a port", 1);
    EXPECT_EQ(ReadLinkSettings().bridgePort, 5037);
}

TEST_F(LinkSettingsTest, TheBridgeServerListensOnTheSocketFileWhenOneIsSet) {
    using vexa::platform::SocketEndpoint;
    // A bare socket name is placed in this folder below the runtime folder.
    const std::string runtime = folders_.runtimeFolder() + "/VexaPhoneZunari";
    struct Case {
        std::string socket;
        std::optional<SocketEndpoint> expected;
    };
    // An empty Socket means TCP on the configured port, but an unusable one gives no endpoint at
    // all rather than falling back to port 6001. The last path has 121 characters, while a Linux
    // socket address holds 108 bytes.
    const Case cases[] = {
        {"", SocketEndpoint::Loopback(6001)},
        {"adb.sock", SocketEndpoint::UnixFile(runtime + "/adb.sock")},
        {"/run/vexa/adb.sock", SocketEndpoint::UnixFile("/run/vexa/adb.sock")},
        {"sub/adb.sock", std::nullopt},  // folders only as an absolute path
        {"..", std::nullopt},
        {"/" + std::string(120, 'x'), std::nullopt},  // longer than a socket address holds
    };
    for (const Case& c : cases) {
        WriteSettings("[bridge]\nPort=6001\nSocket=" + c.socket + "\n");
        EXPECT_EQ(BridgeServerEndpoint(), c.expected) << c.socket;
    }
}

TEST_F(LinkSettingsTest, AChangedFileIsReadAgain) {
    WriteSettings("[phone]\nChannelPort=18961\n");
    EXPECT_EQ(ReadLinkSettings().phoneChannelPort, 18961);
    EXPECT_EQ(ReadLinkSettings().phoneChannelPort, 18961);
    // Both ports have five digits, so the file size cannot reveal the change.
    WriteSettings("[phone]\nChannelPort=28961\n");  // same size, written later
    const std::string path = folders_.programFolder() + "/Korlib.ini";
    // Moves the time two seconds on, so the change shows even where file times are coarse or both
    // writes fall in the same tick.
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_EQ(ReadLinkSettings().phoneChannelPort, 28961);
    // Removing the file brings the default back; the values read last are not kept.
    std::filesystem::remove(path);
    EXPECT_EQ(ReadLinkSettings().phoneChannelPort, 8961);
}

// The port is valid and stands at the start, ahead of a comment line of 1048576 characters.
// Getting the default shows that the whole file is passed over, not just cut at a limit.
TEST_F(LinkSettingsTest, AFileFarLargerThanSettingsGivesTheDefaults) {
    std::string text = "[phone]\nChannelPort=18961\n;";
    text.append(std::size_t{1} << 20, 'x');
    WriteSettings(text + "\n");
    EXPECT_EQ(ReadLinkSettings().phoneChannelPort, 8961);
}

}  // namespace
