// The bitmap resources of the main program, by their numbers: pictures kept as files of the
// skin folder (so that they stay sharp, most are SVG drawings).
#pragma once

#include <QImage>

#include <string>

#include "platform/base/win_types.h"

// The skin file of a bitmap resource; empty for a number the program does not have.
std::wstring BitmapResourceFile(UINT id);
// The picture of a bitmap resource; a null image when the number is unknown, no skin is
// loaded or the file cannot be read (logged).
QImage LoadBitmapResource(UINT id);
