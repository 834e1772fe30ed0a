// The phone path an upload takes when its target folder already holds the name: "_n" goes
// before the extension (at the end of a name without one), n counting from 1 until no
// listed path equals the result ("a.txt" beside a.txt and a_1.txt becomes "a_2.txt",
// "README" beside README becomes "README_1").
#pragma once

#include <string>
#include <vector>

// The folder of a phone path: what lies before its last "/" when that is not the first
// character; otherwise the whole path, and the name is empty.
struct PhonePathParts {
    std::wstring folder;
    std::wstring name;
};
PhonePathParts SplitPhonePath(const std::wstring& phonePath);

// The path to upload to, given the paths listed in the target folder.
std::wstring FreeUploadPath(const std::wstring& phonePath, const std::vector<std::wstring>& listed);
