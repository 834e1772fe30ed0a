// Where an app package comes from. The store's own origins (its pages and its web service)
// are trusted; a package from anywhere else reaches the phone only after the user said yes to
// a question that names where it comes from.
#pragma once

#include <string>

namespace vexa::apps::store {

// True for an address of the store's pages or of its web service.
bool IsStoreOrigin(const std::wstring& address);
// True when the package at the address may be downloaded and installed: it comes from the
// store, or the user agreed (UI thread; the question is a message box).
bool ConfirmPackageSource(const std::wstring& address);

}  // namespace vexa::apps::store
