// The suite's private per-user runtime folder: lock files of the named objects and the
// sockets through which the programs find each other live there.
#pragma once

#include <string>

namespace vexa::platform {

// "$XDG_RUNTIME_DIR/VexaPhoneZunari", or "/tmp/VexaPhoneZunari-<uid>" when the variable is
// unset or not an absolute path; created with mode 0700 when missing. Empty when it cannot be
// created or when what is there is not private (see EnsurePrivateFolder).
std::string RuntimeFolder();

// Creates the folder with mode 0700 when missing (its parent must exist). True when the path
// is then a directory, not a symbolic link, owned by this user and closed to group and others.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace vexa::platform
