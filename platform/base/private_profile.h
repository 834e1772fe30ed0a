// The private-profile functions: read and write single values of an initialisation (INI)
// file of section lines ("[name]") and key lines ("name=value"), as the suite's settings
// file and the other INI files beside the program are kept.
//
// Rules the callers rely on:
// - section and key names compare without regard to the case of Latin letters; the first
//   section of a name and the first line of a key in it count;
// - blanks (spaces and tabs) around names and values are dropped when reading;
// - the file is UTF-8 (with or without a byte-order mark) or UTF-16LE with its mark, and is
//   written back in the same form; lines starting with ';' or '#', blank lines and lines we
//   do not understand are kept as they are;
// - a write takes an exclusive flock on the file and replaces it atomically (a temporary
//   file renamed over it), so several processes may write different keys at the same time
//   and readers always see a whole file.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace vexa::platform {

// Reads the value of `key` in `section` of the file at `path` into `buffer`, which has room
// for `size` wide characters, the terminating null included; a longer value is cut to
// size - 1 characters. A missing file, section or key gives `defaultValue` (null: the empty
// text), cut in the same way.
// With a null `key` it reads the names of the section's keys instead, in file order, each
// followed by a null character and the whole list by one more; a list that does not fit
// is cut so that it still ends with two null characters (the last name may be cut).
// Returns the number of characters placed before the final null character; 0 when the
// buffer is null, size is 0 or the section is null.
DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key,
                              const wchar_t* defaultValue, wchar_t* buffer, DWORD size,
                              const std::string& path);

// The decimal number at the start of the value (an optional sign, then digits; taken
// modulo 2^32 when longer), 0 when the value does not begin with one, and `defaultValue`
// when the file, section or key is missing or the value is empty.
UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                          const std::string& path);

// Writes "key=value" into the section, creating the file and the section when missing.
// A null `value` removes the key (nothing to remove is a success).
// Returns false when the file cannot be written (read-only file or folder, missing rights)
// and when the names or the value cannot be stored so that they read back as given: a line
// break in any of them, an empty key or section, a key holding '=' or starting with '[',
// ';' or '#', a section name holding ']', blanks around a name. A null section or key is
// refused as well.
bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const std::string& path);

}  // namespace vexa::platform
