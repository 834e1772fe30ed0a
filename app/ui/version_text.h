// The short form of an app's version shown beside its name: "v" in front, anything from
// the first parenthesis on removed ("1.2.3(build 5)" -> "v1.2.3").
#pragma once

#include <string>

// An empty text and "-" come back unchanged; a text starting with "@" keeps it and gets no
// "v"; a leading "V" becomes "v".
std::wstring FormatVersionName(const std::wstring& version);
