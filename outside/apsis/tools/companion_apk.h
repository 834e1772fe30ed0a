// The stand-ins of the companion app's APK files that the build puts beside the program,
// for the simulator to install: small valid APKs, not the app itself. Tests and the
// simulator compare against these values.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::apsis {

inline constexpr char kCompanionPackage[] = "com.vexa.zunaria.apk";
inline constexpr char kCompanionVersionName[] = "2.1.0";
inline constexpr std::int32_t kCompanionVersionCode = 210;
inline constexpr char kCompanionLabel[] = "手机祖纳";
// For phones whose vendor SDK is older than 1.6, and for the rest.
inline constexpr char kCompanionApkFile[] = "VexaZunari.apk";
inline constexpr char kCompanionSdkApkFile[] = "VexaZunari_vexasdk.apk";

// Writes both files into folder; false when one cannot be written.
bool WriteCompanionApks(const std::string& folder);

}  // namespace vexa::apsis
