// The Android permissions Instorix explains, each with its Chinese description, in the
// table's fixed order. Permissions not in the table are not shown.
#pragma once

#include <string>
#include <vector>

struct PermissionRow {
    const wchar_t* name;  // the full permission name
    const wchar_t* description;
};

inline constexpr std::size_t kPermissionRows = 120;

// The row at index (0 .. kPermissionRows-1).
const PermissionRow& PermissionAt(std::size_t index);
// The descriptions of the names that equal a row's name exactly, in the order of names.
std::vector<std::wstring> DescribePermissions(const std::vector<std::wstring>& names);
