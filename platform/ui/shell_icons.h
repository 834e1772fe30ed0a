// The stand-in of the shell's shared icon lists: one icon per kind of file, found from the
// name alone (a folder, or a file by its extension) without touching any file, and kept for
// every later row of the same kind. UI thread.
#pragma once

#include <QIcon>
#include <string>

namespace vexa::ui {

// The index of the icon for a folder, or for a file by the extension of its name (the whole
// name when it has no "."); the same index for the same kind.
int ShellIconIndex(const std::wstring& name, bool folder);
// The icon of an index; a null icon for an unknown one.
QIcon ShellIcon(int index);
// How many kinds have an icon so far.
int ShellIconCount();

}  // namespace vexa::ui
