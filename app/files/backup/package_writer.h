// Writing a package file of the shared container.
#pragma once

#include <string>
#include <vector>

#include "app/files/backup/package_format.h"

namespace vexa::backup {

// Writes the package at `path` (UTF-8): the header texts (code-page bytes, one per text of the
// layout), then the member files given by their local paths, in order, each under its base
// name in the ANSI code page. A package that is already at `path` is replaced only once the
// new one is complete. Each member is read to exactly the size recorded for it when it was
// opened. False when there is no member, a text is over its limit, a member cannot be opened,
// is no regular file, is 4 GiB or larger, or ends before its recorded size, or the package
// cannot be written.
bool WritePackageFile(const std::string& path, const PackageLayout& layout,
                      const std::vector<std::string>& headerTexts,
                      const std::vector<std::string>& memberPaths, PackageProgress progress,
                      void* context);

}  // namespace vexa::backup
