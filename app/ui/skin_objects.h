// The skin objects of the main program: the style loaded from the skin description at
// start-up and its resource manager, kept for the life of the process. Every skinned window
// binds its layout through this style and takes its fonts from this resource manager.
#pragma once

#include <string>

#include "outside/qorvel/qorvel.h"

namespace vexa::app {

// Loads "config.xml" of the folder "skin" beside the program (or the description at `path`)
// and keeps it, replacing what was loaded before. False when it cannot be loaded.
bool LoadAppSkin();
bool LoadAppSkin(const std::wstring& path);
// Releases the skin at exit.
void ReleaseAppSkin();

// Null while no skin is loaded.
IStyle* AppStyle();
IResourceManager* AppResourceManager();
// The loaded skin's folder; empty while no skin is loaded.
std::wstring AppSkinFolder();

}  // namespace vexa::app
