// The sample phone's themes, ring tones and wallpapers, written as real files into its
// file tree: theme packages (ZIP archives with a preview picture and a summary), short
// WAV ring tones and small PNG wallpapers.
#pragma once

#include <string>

namespace vexa::phonesim {

class PhoneFileTree;

// Folder names under a storage root.
inline constexpr const char* kThemeFolder = "我的主题";
inline constexpr const char* kRingFolder = "ringtones";
inline constexpr const char* kWallpaperFolder = "wallpaper";

// The sample theme, ring tone and wallpaper in use.
std::string SampleCurrentTheme();
std::string SampleCurrentRing();
std::string SampleCurrentWallpaper();
// The number the phone sends with a sample theme.
int SampleThemeValue(const std::string& path);

// Writes the sample files that the tree lacks.
void WriteMediaSamples(const PhoneFileTree& tree);

}  // namespace vexa::phonesim
