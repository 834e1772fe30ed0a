#include "phonesim/adb/tests/attached_phone.h"

namespace vexa::phonesim::adb::test {

PrivateAdbServer* AttachedPhoneTest::server_ = nullptr;

}  // namespace vexa::phonesim::adb::test
