// What callers built elsewhere rely on: the order of ApkInfo's virtual operations, the
// bounds of its accessors, and the companion app's stand-ins that the build makes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/apsis/apsis.h"
#include "outside/apsis/tests/apk_test_util.h"
#include "outside/apsis/tools/companion_apk.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "testsupport/temp_folders.h"

namespace vexa::apsis {
namespace {

// Under the Itanium C++ ABI (g++ and clang on Linux) a pointer to a virtual member function
// holds one plus the byte offset of its slot in the table of virtual operations.
template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
    struct {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(raw) == sizeof(member));
    std::memcpy(&raw, &member, sizeof(raw));
    return (raw.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(ApkInfoLayoutTest, OperationsKeepTheirSlots) {
    EXPECT_EQ(SlotOf(&ApkInfo::GetMinSdkVersion), 0);
    EXPECT_EQ(SlotOf(&ApkInfo::GetIconPath), 1);
    EXPECT_EQ(SlotOf(&ApkInfo::GetApplicationName), 2);
    EXPECT_EQ(SlotOf(&ApkInfo::GetPackageName), 3);
    EXPECT_EQ(SlotOf(&ApkInfo::GetVersionCode), 4);
    EXPECT_EQ(SlotOf(&ApkInfo::GetVersionName), 5);
    EXPECT_EQ(SlotOf(&ApkInfo::GetPermissionCount), 6);
    EXPECT_EQ(SlotOf(&ApkInfo::GetPermissionName), 7);
    EXPECT_EQ(SlotOf(&ApkInfo::GetIconSize), 8);
    EXPECT_EQ(SlotOf(&ApkInfo::GetIconData), 9);
}

class ApkInfoAccessTest : public vexa::test::TempFoldersTest {};

TEST_F(ApkInfoAccessTest, PermissionIndexOutsideTheListGivesNull) {
    const std::string path = folders_.root() + "/two.apk";
    ASSERT_TRUE(WriteTestApk(path, "com.example.two", 2, "2.0", "Two",
                             {"android.permission.CAMERA", "android.permission.VIBRATE"},
                             SolidPng(4, 4, 0xFFFFFFFF)));
    const test::ApkInfoPtr info = test::ParseFile(path);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->GetPermissionCount(), 2);
    EXPECT_EQ(test::Narrow(info->GetPermissionName(1)), "android.permission.VIBRATE");
    for (const int index : {-1, 2, 1 << 30}) {
        EXPECT_EQ(info->GetPermissionName(index), nullptr) << index;
    }
}

// The build writes both files beside the program; the session compares their version name
// with the one the phone reports.
TEST(CompanionApkTest, BuiltFilesCarryTheCompanionPackage) {
    const char* binDir = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    for (const char* file : {kCompanionApkFile, kCompanionSdkApkFile}) {
        SCOPED_TRACE(file);
        const test::ApkInfoPtr info = test::ParseFile(std::string(binDir) + "/" + file);
        ASSERT_TRUE(info);
        EXPECT_EQ(test::Narrow(info->GetPackageName()), kCompanionPackage);
        EXPECT_EQ(test::Narrow(info->GetVersionName()), kCompanionVersionName);
        EXPECT_EQ(info->GetVersionCode(), kCompanionVersionCode);
        EXPECT_EQ(test::Narrow(info->GetApplicationName()), kCompanionLabel);
        EXPECT_GT(info->GetIconSize(), 0u);
    }
}

}  // namespace
}  // namespace vexa::apsis
