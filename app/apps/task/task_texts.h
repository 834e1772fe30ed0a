// The display texts of tasks: size, type, state and error.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::task {

// "%d B" below 1000 bytes, "%.2f MB" above 1023999, else whole kilobytes "%d KB".
std::wstring TaskSizeText(std::uint64_t bytes);
std::wstring TaskTypeText(int type);
// The install and push states read "安装"/"上传" forms by whether the task is a package.
std::wstring TaskStateText(int state, bool isPackage);
// Empty unless the state is 9.
std::wstring TaskErrorText(int state, int error, int code);

}  // namespace vexa::task
