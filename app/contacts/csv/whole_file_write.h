// Writes a file so that it appears whole or not at all: the bytes go to a new file beside it
// under a random name, which replaces the target once every byte is on disk.
#pragma once

#include <string>
#include <string_view>

// False when the file could not be written completely; nothing is left behind then and an
// existing file at the path stays as it was.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
