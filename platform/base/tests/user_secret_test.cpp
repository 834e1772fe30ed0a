/*
 * Checks that a secret can be sealed into text and opened again with a key file in the user's
 * configuration folder. ProtectForUser makes the key when there is none, while UnprotectForUser
 * only reads it and returns nullopt for whatever it cannot open. The folder follows
 * XDG_CONFIG_HOME at each call, so the tests stand in for another user by changing the
 * environment.
 */
#include "platform/base/user_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/known_folders.h"
#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;

// Masks off the file type and keeps the permission bits, so the result can be compared with 0600
// directly. If stat fails, the zeroed struct gives 0 and the test is marked as failed.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class UserSecret : public test::TempFoldersTest {};

TEST_F(UserSecret, RoundTripsThroughAMarkedTextAndAPrivateKeyFile) {
    const std::string secret = "p\xC3\xA4ss w=rd;\n";
    const auto sealed = ProtectForUser(secret);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(IsProtectedText(*sealed));
    EXPECT_TRUE(sealed->starts_with("enc1:"));
    EXPECT_EQ(sealed->find("ss w=rd"), std::string::npos);
    EXPECT_EQ(UnprotectForUser(*sealed), secret);
    // A fresh nonce each time.
    EXPECT_NE(ProtectForUser(secret), sealed);
    // An empty secret is a valid one: it opens to an empty string, not to nullopt.
    EXPECT_EQ(UnprotectForUser(*ProtectForUser("")), "");

    const std::string folder = folders_.homeFolder() + "/.config/VexaPhoneZunari";
    EXPECT_EQ(UserConfigFolder(), folder);
    EXPECT_EQ(UserSecretKeyFile(), folder + "/user.key");
    EXPECT_EQ(fs::file_size(UserSecretKeyFile()), 32u);
    EXPECT_EQ(ModeOf(UserSecretKeyFile()), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    // Only the key file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(UserSecret, ConfigFolderFollowsXdgWhenAbsolute) {
    setenv("XDG_CONFIG_HOME", (folders_.root() + "/xdg").c_str(), 1);
    EXPECT_EQ(UserConfigFolder(), folders_.root() + "/xdg/VexaPhoneZunari");
    // A relative path is ignored, and the result is the same as with the variable unset.
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(UserConfigFolder(), folders_.homeFolder() + "/.config/VexaPhoneZunari");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigFolder(), folders_.homeFolder() + "/.config/VexaPhoneZunari");
}

TEST_F(UserSecret, RefusesWhatItCannotOpen) {
    const auto sealed = ProtectForUser("secret");
    ASSERT_TRUE(sealed);
    std::string flipped = *sealed;
    // Index 10 lies past the five characters of "enc1:", so the sealed part changes. Swapping in A
    // or B always alters the character yet keeps it within the base64 alphabet, so decoding alone
    // cannot catch it.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "secret",                               // clear text
        "enc1:",                                // nothing sealed
        "enc1:not base64!",                     // damaged
        "enc1:AAAA",                            // shorter than a nonce and its tag
        flipped,                                // changed
        sealed->substr(0, sealed->size() - 4),  // cut
        *sealed + "AAAA",                       // grown
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(UnprotectForUser(text), std::nullopt) << text;
    }
}

TEST_F(UserSecret, AnotherUsersOrALostKeyOpensNothing) {
    const auto sealed = ProtectForUser("secret");
    ASSERT_TRUE(sealed);

    // Another user: another configuration folder and so another key.
    setenv("XDG_CONFIG_HOME", (folders_.root() + "/other").c_str(), 1);
    EXPECT_EQ(UnprotectForUser(*sealed), std::nullopt);
    EXPECT_FALSE(fs::exists(UserSecretKeyFile())) << "reading must not create a key";
    // This makes a key in the other folder. The check before it covers a missing key, the one
    // after it a key that does not match.
    ASSERT_TRUE(ProtectForUser("mine"));
    EXPECT_EQ(UnprotectForUser(*sealed), std::nullopt);

    // Lost key: a new key is made for the next secret, the old text stays closed.
    unsetenv("XDG_CONFIG_HOME");
    // With the variable unset the first folder counts again, so this removes the very key that
    // sealed the text.
    fs::remove(UserSecretKeyFile());
    EXPECT_EQ(UnprotectForUser(*sealed), std::nullopt);
    const auto again = ProtectForUser("secret");
    ASSERT_TRUE(again);
    EXPECT_EQ(UnprotectForUser(*again), "secret");
    EXPECT_EQ(UnprotectForUser(*sealed), std::nullopt);
}

TEST_F(UserSecret, DamagedKeyFileIsNeitherUsedNorReplaced) {
    fs::create_directories(UserConfigFolder());
    folders_.WriteFile("home/.config/VexaPhoneZunari/user.key", "short");
    // Sealing has to fail here rather than make a new key, since overwriting a key file would
    // close every text sealed with the old key for good.
    EXPECT_EQ(ProtectForUser("secret"), std::nullopt);
    EXPECT_EQ(test::TempFolders::ReadFile(UserSecretKeyFile()), "short");
}

// Processes that need the key at the same moment, before it exists, end up with one key.
TEST_F(UserSecret, ProcessesCreatingTheKeyAtOnceShareIt) {
    // A race shows only by chance, hence the repeats. Each round has a folder of its own, so the
    // key is missing again when the children start.
    for (int round = 0; round < 10; ++round) {
        const std::string config = folders_.root() + "/round" + std::to_string(round);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::vector<pid_t> children;
        for (int child = 0; child < 3; ++child) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const auto sealed = ProtectForUser("shared secret");
                const std::string out = config + "-sealed" + std::to_string(child);
                // The file is opened only if sealing worked, so a non-null file also means that
                // sealed holds a value in the next line.
                FILE* file = sealed ? std::fopen(out.c_str(), "w") : nullptr;
                const bool ok = file && std::fputs(sealed->c_str(), file) >= 0;
                // The child leaves through _exit so that it neither goes on with the test nor runs
                // the parent's exit handlers. fclose stands before ok in the condition, so the
                // file is closed even after a failed write, and 0 means that the whole text was
                // written.
                _exit(file && std::fclose(file) == 0 && ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (size_t child = 0; child < children.size(); ++child) {
            int status = 0;
            // The child's file is complete only once it has exited, so it is read after this wait.
            ASSERT_EQ(waitpid(children[child], &status, 0), children[child]);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const std::string sealed =
                test::TempFolders::ReadFile(config + "-sealed" + std::to_string(child));
            // The parent opens each text with the key that stayed on disk. A child that had sealed
            // with a key another one then replaced would fail here.
            EXPECT_EQ(UnprotectForUser(sealed), "shared secret") << "round " << round;
        }
    }
}

}  // namespace
}  // namespace vexa::platform
