// Compiles an element tree into binary XML, the form of AndroidManifest.xml inside an APK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/apsis/tools/string_pool_encoder.h"
#include "outside/apsis/typed_value.h"

namespace vexa::apsis {

inline constexpr char kAndroidNamespace[] = "http://schemas.android.com/apk/res/android";

struct XmlAttributeSpec {
    std::string name;
    bool android = true;           // in the android namespace
    std::uint32_t resourceId = 0;  // 0: the attribute is known by its name only
    std::uint8_t type = kValueString;
    std::uint32_t data = 0;  // the value of every type but a string
    std::string text;        // the value of a string

    static XmlAttributeSpec String(std::string name, std::uint32_t resourceId, std::string text,
                                   bool android = true) {
        return {std::move(name), android, resourceId, kValueString, 0, std::move(text)};
    }
    static XmlAttributeSpec Typed(std::string name, std::uint32_t resourceId, std::uint8_t type,
                                  std::uint32_t data) {
        return {std::move(name), true, resourceId, type, data, {}};
    }
};

struct XmlElementSpec {
    std::string name;
    std::vector<XmlAttributeSpec> attributes;
    std::vector<XmlElementSpec> children;
};

// The document with the android namespace declared on the root element.
std::vector<std::uint8_t> EncodeBinaryXml(const XmlElementSpec& root, PoolEncoding encoding);

}  // namespace vexa::apsis
