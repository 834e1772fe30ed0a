/*
 * Builds one fixed description of a small APK and writes it twice through WriteTestApk, the two
 * files differing only in name and minimum SDK.
 */
#include "outside/apsis/tools/companion_apk.h"

#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"

namespace vexa::apsis {

namespace {

TestApk CompanionApk(std::int32_t minSdkVersion) {
    TestApk apk;
    apk.packageName = kCompanionPackage;
    apk.versionCode = kCompanionVersionCode;
    apk.versionName = kCompanionVersionName;
    apk.label = kCompanionLabel;
    apk.minSdkVersion = minSdkVersion;
    apk.permissions = {"android.permission.INTERNET",        "android.permission.READ_CONTACTS",
                       "android.permission.WRITE_CONTACTS",  "android.permission.READ_SMS",
                       "android.permission.SEND_SMS",        "android.permission.RECEIVE_SMS",
                       "android.permission.READ_PHONE_STATE"};
    // An opaque green square, 48 pixels a side; the last byte, FF, is the alpha.
    apk.iconPng = SolidPng(48, 48, 0x2E7D32FF);
    apk.iconPath = "res/drawable/icon.png";
    return apk;
}

}  // namespace

// The && stops at the first failure, so the second file is not attempted when the first cannot be
// written.
bool WriteCompanionApks(const std::string& folder) {
    return WriteTestApk(folder + "/" + kCompanionApkFile, CompanionApk(4)) &&
           WriteTestApk(folder + "/" + kCompanionSdkApkFile, CompanionApk(8));
}

}  // namespace vexa::apsis
