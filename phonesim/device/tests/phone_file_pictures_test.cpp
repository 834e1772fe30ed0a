// The whole phone's photo library reads pictures from the phone's file tree, and nothing
// outside it.
#include "phonesim/device/phone_file_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

TEST(PhoneFilePicturesTest, ReadsRegularFilesInsideTheTreeOnly) {
    test::TempFolders folders;
    // The length 10 covers the two bytes FF D8 and the eight characters of " picture".
    folders.WriteFile("phone/sdcard/DCIM/a.jpg", std::string("\xFF\xD8 picture", 10));
    // Lies beside the phone's root, not in it. The link and the ".." path below both lead to this
    // existing file, so their refusal can't come from a missing target.
    folders.WriteFile("secret.jpg", "outside");
    const std::filesystem::path root = folders.root() + "/phone";
    std::filesystem::create_symlink(folders.root() + "/secret.jpg", root / "sdcard/link.jpg");
    const adb::PhoneFiles files(root);

    EXPECT_EQ(ReadPhoneFile(files, "/sdcard/DCIM/a.jpg"), std::string("\xFF\xD8 picture", 10));
    // In order: a missing file, a folder, a link, and a path that climbs out of the tree.
    for (const char* refused : {"/sdcard/DCIM/none.jpg", "/sdcard/DCIM", "/sdcard/link.jpg",
                                "/sdcard/../../secret.jpg"}) {
        EXPECT_FALSE(ReadPhoneFile(files, refused)) << refused;
    }
}

}  // namespace
}  // namespace vexa::phonesim
