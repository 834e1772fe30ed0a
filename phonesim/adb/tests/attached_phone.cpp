/*
 * Defines the pointers the suite shares, null outside SetUpTestSuite and TearDownTestSuite.
 */
#include "phonesim/adb/tests/attached_phone.h"

namespace vexa::phonesim::adb::test {

vexa::test::TempFolders* AttachedPhoneTest::suiteFolders_ = nullptr;
vexa::test::AdbServer* AttachedPhoneTest::server_ = nullptr;

}  // namespace vexa::phonesim::adb::test
