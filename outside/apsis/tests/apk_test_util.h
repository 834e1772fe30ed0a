// Helpers shared by the APK reader tests: reading an APK through the library's exported
// functions, and the facts a test expects of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/apsis/apsis.h"
#include "platform/base/text_convert.h"

namespace vexa::apsis::test {

struct ApkInfoDeleter {
    void operator()(ApkInfo* info) const { libApsis_FreeInfo(info); }
};
using ApkInfoPtr = std::unique_ptr<ApkInfo, ApkInfoDeleter>;

inline ApkInfoPtr ParseFile(const std::string& path) {
    return ApkInfoPtr(libApsis_ParseFile(text::Utf8ToWide(path).c_str()));
}

inline std::string Narrow(const wchar_t* text) {
    return text ? text::WideToUtf8(text) : std::string("<null>");
}

inline std::vector<std::string> Permissions(const ApkInfo& info) {
    std::vector<std::string> names;
    for (int i = 0; i < info.GetPermissionCount(); ++i) {
        names.push_back(Narrow(info.GetPermissionName(i)));
    }
    return names;
}

inline std::string Icon(const ApkInfo& info) {
    const unsigned char* data = info.GetIconData();
    return data ? std::string(reinterpret_cast<const char*>(data), info.GetIconSize())
                : std::string();
}

}  // namespace vexa::apsis::test
