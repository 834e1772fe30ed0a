// The file list's sort comparers: the item data of two rows (FsItem*) and a pointer to the
// column's ascending flag. Texts compare by code unit with letter case counting, sizes as
// unsigned numbers; a clear flag turns the order round.
#pragma once

#include "platform/base/win_types.h"

int CompareByName(LPARAM first, LPARAM second, LPARAM ascendingFlag);
int CompareBySize(LPARAM first, LPARAM second, LPARAM ascendingFlag);
int CompareByAttributes(LPARAM first, LPARAM second, LPARAM ascendingFlag);
int CompareByTime(LPARAM first, LPARAM second, LPARAM ascendingFlag);
