// The Android permissions the details pane explains: 120 names in a fixed order, each with
// the string-table text whose id is 441 plus its position.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::apps::store {

inline constexpr unsigned kFirstPermissionTextId = 441;
inline constexpr int kPermissionCount = 120;

// The text id of a permission name (exact, case-sensitive; the first equal entry); nothing
// for a name not in the table.
std::optional<unsigned> PermissionTextId(const std::wstring& name);

// The text ids of a ";"-joined permission list, in order: empty pieces between separators are
// skipped, the walk stops at the first piece that is blank after trimming, and names not in
// the table give nothing.
std::vector<unsigned> PermissionTextIds(const std::wstring& permissions);

}  // namespace vexa::apps::store
