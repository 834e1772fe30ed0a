// Writes small, valid APK files: a zip with a compiled AndroidManifest.xml and, where asked,
// a resource table and icon files. Used by tests, fuzz seeds and the simulator's stand-ins
// of the companion app; never a real app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/tools/resource_table_encoder.h"
#include "outside/apsis/tools/string_pool_encoder.h"

namespace vexa::apsis {

struct ZipFile {
    std::string name;
    std::string bytes;
    bool stored = false;  // stored as is rather than deflated
};

// A label of the resource table in one language ("zh", "CN"; both empty for the default):
// a text, or when reference is not 0, another resource.
struct LabelResource {
    std::string language;
    std::string country;
    std::string text;
    std::uint32_t reference = 0;
};

// An icon file of the resource table for one screen density.
struct IconResource {
    std::uint16_t density = 0;
    std::string path;
    std::string png;
};

struct TestApk {
    std::string packageName;
    std::optional<std::int32_t> versionCode;
    bool versionCodeHex = false;  // stored as a hexadecimal number
    std::optional<std::string> versionName;
    std::optional<std::string> label;  // a literal label
    std::optional<std::int32_t> minSdkVersion;
    std::vector<std::string> permissions;
    std::string iconPng;  // empty: no icon attribute and no icon file
    std::string iconPath = "res/drawable/icon.png";
    PoolEncoding encoding = PoolEncoding::kUtf8;

    // When not empty, the label (and the icon) refer to these resources of resources.arsc.
    std::vector<LabelResource> labelResources;
    std::vector<IconResource> iconResources;
    EntryLayout tableLayout = EntryLayout::kDense;
    bool compactTableEntries = false;
    // When not 0, the version name (code) refers to this resource instead.
    std::uint32_t versionNameResource = 0;
    std::uint32_t versionCodeResource = 0;
    // Further resources of the table (the label is type 1 entry 0, the icon type 2 entry 0).
    std::vector<ResourceSpec> extraResources;

    std::vector<ZipFile> extraFiles;
};

// Resource ids the manifest uses for the label and icon resources.
inline constexpr std::uint32_t kTestLabelResource = TestResourceId(1, 0);
inline constexpr std::uint32_t kTestIconResource = TestResourceId(2, 0);

std::vector<std::uint8_t> EncodeTestManifest(const TestApk& apk);
// Empty when the APK has no resources.
std::vector<std::uint8_t> EncodeTestResourceTable(const TestApk& apk);
// Every archive entry of the APK, the manifest first.
std::vector<ZipFile> TestApkFiles(const TestApk& apk);

// Writes a zip archive with the files in order and a fixed time stamp, so that the same
// input always gives the same bytes. False when the file cannot be written.
bool WriteZip(const std::string& path, const std::vector<ZipFile>& files);

bool WriteTestApk(const std::string& path, const TestApk& apk);
bool WriteTestApk(const std::string& path, const std::string& packageName, std::int32_t versionCode,
                  const std::string& versionName, const std::string& label,
                  const std::vector<std::string>& permissions, const std::string& iconPng);

}  // namespace vexa::apsis
