// What the main program asks of its skin: the layouts with the nodes the code looks up, the
// fonts and the files of the skin folder. The skin check test holds the product skin against
// it; every window that binds a layout adds its names here.
#pragma once

#include <string>
#include <vector>

namespace vexa::app {

struct LayoutNeeds {
    std::wstring layout;
    std::vector<std::wstring> nodes;
};

struct SkinNeeds {
    std::vector<LayoutNeeds> layouts;
    std::vector<std::wstring> fonts;
    // Files of the skin folder, by name.
    std::vector<std::wstring> files;
};

const SkinNeeds& SkinRequirements();

}  // namespace vexa::app
