#include "platform/web/app_scheme.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/temp_folders.h"

namespace vexa::web {
namespace {

class AppSchemeTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        folders_.WriteFile("skin/MsgPage/MsgContentView/ConfView.htm", "<html></html>");
        folders_.WriteFile("skin/MsgPage/MsgContentView/ConfView.js", "var old;");
        // Same file name as in the skin, so the resolved path tells which of the two folders was
        // used.
        folders_.WriteFile("data/ConfView.js", "var fresh;");
        folders_.WriteFile("secret.txt", "secret");
        skin_ = folders_.root() + "/skin";
        roots_.SetRoot(QStringLiteral("skin"), skin_);
    }

    // Turns "no file" into an empty string, so that served and refused addresses can be compared
    // alike.
    std::string Resolved(const char* url) const {
        return roots_.Resolve(QUrl(QString::fromUtf8(url))).value_or("");
    }

    AppSchemeRoots roots_;
    std::string skin_;
};

TEST_F(AppSchemeTest, ServesFilesUnderTheHostsRootOnly) {
    EXPECT_EQ(Resolved("app://skin/MsgPage/MsgContentView/ConfView.htm"),
              skin_ + "/MsgPage/MsgContentView/ConfView.htm");
    // QUrl puts the host into lower case, so SKIN finds the root set as "skin".
    EXPECT_EQ(Resolved("app://SKIN/MsgPage/MsgContentView/ConfView.htm"),
              skin_ + "/MsgPage/MsgContentView/ConfView.htm");
    // Climbing is tried with plain dots, encoded dots, encoded slashes and backslashes: from
    // MsgPage two steps up lead to the folder that holds secret.txt. The others name a folder, the
    // bare root, an unknown host, another scheme and a missing file.
    for (const char* refused :
         {"app://skin/../secret.txt", "app://skin/MsgPage/%2E%2E/%2E%2E/secret.txt",
          "app://skin/MsgPage/..%2F..%2Fsecret.txt", "app://skin/MsgPage", "app://skin/",
          "app://other/secret.txt", "file:///etc/passwd", "app://skin/MsgPage/missing.htm",
          "app://skin/MsgPage\\..\\..\\secret.txt"}) {
        EXPECT_EQ(Resolved(refused), "") << refused;
    }
}

TEST_F(AppSchemeTest, RefusesLinksOutOfTheRoot) {
    // Neither address contains dots, so a check of the address text alone would let both through;
    // only following the links shows that they leave the root.
    ASSERT_EQ(::symlink((folders_.root() + "/secret.txt").c_str(), (skin_ + "/link.txt").c_str()),
              0);
    ASSERT_EQ(::symlink(folders_.root().c_str(), (skin_ + "/up").c_str()), 0);
    EXPECT_EQ(Resolved("app://skin/link.txt"), "");
    EXPECT_EQ(Resolved("app://skin/up/secret.txt"), "");
}

TEST_F(AppSchemeTest, OverlayFolderIsServedBesideThePagesAndCanBeRemoved) {
    const std::string data = folders_.root() + "/data";
    roots_.AddOverlay(QStringLiteral("skin"), QStringLiteral("MsgPage/MsgContentView"), data);
    EXPECT_EQ(Resolved("app://skin/MsgPage/MsgContentView/ConfView.js"), data + "/ConfView.js");
    // Pages that the overlay lacks still come from the skin.
    EXPECT_EQ(Resolved("app://skin/MsgPage/MsgContentView/ConfView.htm"),
              skin_ + "/MsgPage/MsgContentView/ConfView.htm");
    EXPECT_EQ(Resolved("app://skin/MsgPage/MsgContentView/../../secret.txt"), "");
    roots_.RemoveOverlay(QStringLiteral("skin"), QStringLiteral("MsgPage/MsgContentView"), data);
    EXPECT_EQ(Resolved("app://skin/MsgPage/MsgContentView/ConfView.js"),
              skin_ + "/MsgPage/MsgContentView/ConfView.js");
}

TEST(AppUrlTest, BuildsAddressesAndContentTypes) {
    // The space shows because toString() decodes by default.
    EXPECT_EQ(AppUrl(QStringLiteral("skin"), QStringLiteral("MsgPage/a b.htm")).toString(),
              QStringLiteral("app://skin/MsgPage/a b.htm"));
    // The extension counts regardless of its case; a name without one gets the general binary
    // type.
    EXPECT_EQ(ContentTypeOf("x/ConfView.HTM"), QByteArray("text/html"));
    EXPECT_EQ(ContentTypeOf("x/ConfView.js"), QByteArray("text/javascript"));
    EXPECT_EQ(ContentTypeOf("x/blob"), QByteArray("application/octet-stream"));
}

}  // namespace
}  // namespace vexa::web
