#include <gtest/gtest.h>

#include "phonesim/adb/tests/attached_phone.h"

namespace vexa::phonesim::adb::test {
namespace {

using DeviceAttachTest = AttachedPhoneTest;

TEST_F(DeviceAttachTest, ServerListsThePhoneWithTheModelOfItsProperties) {
    phone_->SetProperty("ro.product.model", "Z9");
    ASSERT_TRUE(AttachPhone()) << server_->Log();
    const ProgramResult list = server_->Adb({"devices", "-l"});
    EXPECT_NE(list.out.find(serial() + " "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("product:z1 model:Z9 device:z1"), std::string::npos) << list.out;
}

TEST_F(DeviceAttachTest, AdbShellGetpropPrintsTheValue) {
    ASSERT_TRUE(AttachPhone());
    const ProgramResult result = AdbOnPhone({"shell", "getprop", "ro.product.brand"});
    EXPECT_EQ(result.out, "vexa\r\n") << result.err;
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
