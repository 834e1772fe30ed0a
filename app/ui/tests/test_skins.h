// The skins the app/ui tests load: the product skin as the build puts it beside the programs,
// and the skin engine's own test skin.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/ui/skin_objects.h"

namespace vexa::app::test {

inline std::wstring FromEnvironment(const char* variable, const char* fallback,
                                    const std::string& rest) {
    const char* value = std::getenv(variable);
    const std::string path = std::string(value ? value : fallback) + rest;
    return std::wstring(path.begin(), path.end());
}

inline std::wstring ProductSkinPath() {
    return FromEnvironment("VEXA_BIN_DIR", "bin", "/skin/config.xml");
}

inline std::wstring EngineTestSkinPath() {
    return FromEnvironment("VEXA_SOURCE_DIR", ".", "/outside/qorvel/tests/skins/basic/config.xml");
}

// Loads the product skin as the application's skin for a test.
class ProductSkinTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadAppSkin(ProductSkinPath())); }
};

}  // namespace vexa::app::test
