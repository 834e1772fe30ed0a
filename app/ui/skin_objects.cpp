/*
 * Holds the process's one style in g_style; the getters lend it out without adding a reference,
 * and return null or an empty string when there is none.
 */
#include "app/ui/skin_objects.h"

#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace vexa::app {

namespace {
IStyle* g_style = nullptr;
}

bool LoadAppSkin() {
    return LoadAppSkin(text::Utf8ToWide(platform::ProgramFile("skin/config.xml")));
}

bool LoadAppSkin(const std::wstring& path) {
    IStyle* style = LoadStyleW(path.c_str());
    if (!style) {
        return false;
    }
    // The old skin goes only after the new one has loaded, so a failed load leaves it in use.
    ReleaseAppSkin();
    g_style = style;
    return true;
}

void ReleaseAppSkin() {
    if (g_style) {
        g_style->Release();
        g_style = nullptr;
    }
}

IStyle* AppStyle() {
    return g_style;
}

IResourceManager* AppResourceManager() {
    return g_style ? g_style->GetResourceManager() : nullptr;
}

std::wstring AppSkinFolder() {
    const wchar_t* folder = g_style ? g_style->GetSkinFolder() : nullptr;
    return folder ? folder : L"";
}

}  // namespace vexa::app
