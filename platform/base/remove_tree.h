// Deleting a local tree without ever following a link out of it.
#pragma once

#include <string>

namespace vexa::platform {

// Deletes the file or folder at `path` with everything in it. Symbolic links, the path
// itself included, are removed as links: what they point to is never touched. Read-only
// folders inside are opened up to be emptied. True when nothing is left at the path (a path
// that does not exist counts as gone).
bool RemoveTreeNoFollow(const std::string& path);

}  // namespace vexa::platform
