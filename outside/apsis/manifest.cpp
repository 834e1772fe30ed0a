/*
 * Picks the reported values out of the decoded element list in one pass, leaving references
 * unresolved. ReadManifestValues takes the package and version from the root, then looks at the
 * elements of depth 2, and Find returns the first attribute that Is accepts. The comparisons go
 * through one ManifestScan, whose damaged flag stays set once a name cannot be read; the flag is
 * tested after the pass and voids the whole result.
 */
#include "outside/apsis/manifest.h"

#include <string>
#include <string_view>

namespace vexa::apsis {

namespace {

// An attribute is known by its resource id when the manifest maps its name to one, and by
// its name otherwise.
struct AttributeKey {
    std::uint32_t resourceId;
    std::string_view name;
};
// Id 0 means that the package is matched by name alone, since Is compares ids only when the
// manifest's id is nonzero.
constexpr AttributeKey kPackage{0, "package"};
constexpr AttributeKey kLabel{0x01010001, "label"};
constexpr AttributeKey kIcon{0x01010002, "icon"};
constexpr AttributeKey kName{0x01010003, "name"};
constexpr AttributeKey kMinSdkVersion{0x0101020C, "minSdkVersion"};
constexpr AttributeKey kVersionCode{0x0101021B, "versionCode"};
constexpr AttributeKey kVersionName{0x0101021C, "versionName"};

class ManifestScan {
  public:
    explicit ManifestScan(const XmlDocument& document) : document_(document) {}

    bool NameIs(std::uint32_t index, std::string_view expected) {
        const std::optional<std::string> name = document_.strings.Utf8(index);
        // Tells an unreadable name from one that merely differs; both return false.
        damaged_ |= !name;
        return name && *name == expected;
    }

    bool Is(const XmlAttribute& attribute, const AttributeKey& key) {
        const std::uint32_t id = document_.ResourceIdOf(attribute.name);
        if (id != 0) {
            // A mapped id settles the matter: an attribute called "label" but mapped to another id
            // is not the label.
            return id == key.resourceId;
        }
        return NameIs(attribute.name, key.name);
    }

    // The attribute's value; a string kept only as raw text counts as a string value.
    std::optional<TypedValue> Find(const XmlElement& element, const AttributeKey& key) {
        for (const XmlAttribute& attribute : element.attributes) {
            if (!Is(attribute, key)) {
                continue;
            }
            if (attribute.value.type == kValueNull && attribute.rawValue != kNoString) {
                return TypedValue{kValueString, attribute.rawValue};
            }
            return attribute.value;
        }
        return std::nullopt;
    }

    bool damaged() const { return damaged_; }

  private:
    const XmlDocument& document_;
    bool damaged_ = false;
};

}  // namespace

std::optional<ManifestValues> ReadManifestValues(const XmlDocument& document) {
    ManifestScan scan(document);
    if (document.elements.empty() || !scan.NameIs(document.elements.front().name, "manifest")) {
        return std::nullopt;
    }
    const XmlElement& root = document.elements.front();
    ManifestValues values;
    values.packageName = scan.Find(root, kPackage);
    values.versionCode = scan.Find(root, kVersionCode);
    values.versionName = scan.Find(root, kVersionName);
    bool sawSdk = false;
    bool sawApplication = false;
    // Only direct children of <manifest> count; the first <uses-sdk> and <application> win.
    for (const XmlElement& element : document.elements) {
        // A second element at depth 1 ends the scan, so children of another root cannot add
        // values.
        if (element.depth == 1 && &element != &root) {
            break;
        }
        if (element.depth != 2) {
            continue;
        }
        if (!sawSdk && scan.NameIs(element.name, "uses-sdk")) {
            // Set even when minSdkVersion is missing, so a later <uses-sdk> cannot supply it.
            sawSdk = true;
            values.minSdkVersion = scan.Find(element, kMinSdkVersion);
        } else if (!sawApplication && scan.NameIs(element.name, "application")) {
            sawApplication = true;
            values.label = scan.Find(element, kLabel);
            values.icon = scan.Find(element, kIcon);
        } else if (scan.NameIs(element.name, "uses-permission")) {
            // A permission without a name adds no entry; repeated names are kept.
            if (const std::optional<TypedValue> name = scan.Find(element, kName)) {
                values.permissions.push_back(*name);
            }
        }
    }
    if (scan.damaged()) {
        return std::nullopt;
    }
    return values;
}

}  // namespace vexa::apsis
