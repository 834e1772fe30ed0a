// Folders of the current user that the suite keeps its own files in.
#pragma once

#include <string>

namespace vexa::platform {

// The suite's folder in the user's configuration folder: "$XDG_CONFIG_HOME/VexaPhoneZunari"
// when that variable holds an absolute path, else "~/.config/VexaPhoneZunari". The folder
// is not created here.
std::string UserConfigFolder();

// The suite's folder in the user's cache folder: "$XDG_CACHE_HOME/VexaPhoneZunari" when that
// variable holds an absolute path, else "~/.cache/VexaPhoneZunari". Not created here.
std::string UserCacheFolder();

}  // namespace vexa::platform
