// The explanation of an install the phone refused: the package manager's failure name, the
// likely reason and what the user can do, shown over a row's error text in the task centre.
#pragma once

#include <string>

namespace vexa::task {

// The explanation of an install error code (2..22; 105, an APK that cannot be parsed, reads
// as 3), or the empty text for any other code.
std::wstring GetInstallErrorDetail(int errorCode);

}  // namespace vexa::task
