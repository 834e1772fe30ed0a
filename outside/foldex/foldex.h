// libFoldex: reads one entry of a zip archive into memory, for the firmware flash, which
// needs only the firmware version that an update archive names in
// "META-INF/com/android/metadata". An entry is read against a size limit, whatever the
// archive declares, so that no archive decides how much memory a read takes.
#pragma once

#define FOLDEX_API __attribute__((visibility("default")))

// The largest entry ZipExtractItem hands out.
inline constexpr int kFoldexMaxItemBytes = 64 * 1024;

extern "C" {

// Reads the entry `entryName` of the zip file at `zipPath` (UTF-8) into a new buffer: the
// entry's bytes followed by a terminating zero, released with ZipFreeBuffer. The entry's
// length on success; -1 for a bad argument, -2 when the file is no readable zip, -3 when the
// entry is missing, -4 when it is larger than kFoldexMaxItemBytes, -5 when it is damaged.
// On failure *buffer is null.
FOLDEX_API int ZipExtractItem(const char* zipPath, const char* entryName, char** buffer);

// Releases a buffer of ZipExtractItem; null is ignored.
FOLDEX_API void ZipFreeBuffer(char* buffer);

}  // extern "C"
