// The addresses the store's hosts open: a store page with the connected phone's model, and
// the posting of a download item to the task centre.
#pragma once

#include <string>

namespace vexa::apps::store {

// out = address, with "mobileName" and the connected phone's model when a phone is connected
// and reports a model; true when it was added.
bool AppendMobileNameParam(std::wstring& out, const std::wstring& address);

// Posts "add_tivola_task" with the item as "tivola_uri" and "task_type" "package" (UI thread);
// nothing for an item without an address or whose package from outside the store the user
// does not want.
void PostStoreDownload(const std::wstring& item);

}  // namespace vexa::apps::store
