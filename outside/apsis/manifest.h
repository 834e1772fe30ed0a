// The values of an APK's manifest that the reader reports, as the compiled manifest stores
// them: literal strings, numbers or references into the resource table.
#pragma once

#include <optional>
#include <vector>

#include "outside/apsis/binary_xml.h"

namespace vexa::apsis {

struct ManifestValues {
    std::optional<TypedValue> packageName;
    std::optional<TypedValue> versionCode;
    std::optional<TypedValue> versionName;
    std::optional<TypedValue> minSdkVersion;  // of <uses-sdk>
    std::optional<TypedValue> label;          // of <application>
    std::optional<TypedValue> icon;           // of <application>
    std::vector<TypedValue> permissions;      // names of <uses-permission>, in order
};

// Nothing when the document's root is not <manifest>, or a name the reader compares is
// not in the string pool.
std::optional<ManifestValues> ReadManifestValues(const XmlDocument& document);

}  // namespace vexa::apsis
