// Record streams saved to and loaded from whole files.
#pragma once

#include <string>

#include "common/package_stream.h"

// Writes the stream's whole buffer to the file, replacing it only once the new file is
// complete, and leaves the stream empty. When the file cannot be written the stream keeps its
// data and a file that was there stays as it was. Nothing is reported.
void SaveStreamToFile(CPackageStream& stream, const std::wstring& path);

// Appends the whole file to the stream and seeks the stream back to its start: 1. 0 when the
// file cannot be opened or read, or is empty; the stream is then unchanged.
int LoadStreamFromFile(CPackageStream& stream, const std::wstring& path);
