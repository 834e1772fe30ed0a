/*
 * Checks that the program folder follows an environment variable and falls back to the running
 * executable's own folder when that variable is unset.
 */
#include "platform/base/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

TEST(ProgramFolder, VariablePointsItElsewhere) {
    vexa::test::TempFolders folders;
    EXPECT_EQ(ProgramFolder(), folders.programFolder());
    EXPECT_EQ(ProgramFile("Mobivane.ini"), folders.programFolder() + "/Mobivane.ini");
    EXPECT_EQ(HomeFolder(), folders.homeFolder());
}

TEST(ProgramFolder, WithoutVariableItIsTheRunningModulesFolder) {
    const char* saved = std::getenv(kProgramFolderVariable);
    // Copied before unsetenv, because the pointer from getenv may not outlive a change to the
    // environment.
    const std::string keep = saved ? saved : "";
    unsetenv(kProgramFolderVariable);
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
    if (saved) {
        setenv(kProgramFolderVariable, keep.c_str(), 1);
    }
}

}  // namespace
}  // namespace vexa::platform
