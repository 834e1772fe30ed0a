// The APK install tool's desktop entry in the user's applications folder: it offers the tool
// for ".apk" files (the default program for them is the settings' choice, made by Kestrine).
// Registering twice leaves one entry; unregistering removes it.
#pragma once

#include <string>

namespace vexa::instorix {

// program: the tool's full path. False when the entry cannot be written.
bool RegisterInstallTool(const std::string& program);
bool UnregisterInstallTool();

}  // namespace vexa::instorix
