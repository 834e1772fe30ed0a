// "NewVerInfo.ot" beside the program: the newer program version an update check found and its
// release description, as "<version>\r\n<description>" in the ANSI code page (GBK), without a
// byte-order mark or terminator. An empty file means no newer version is known.
#pragma once

#include <string>

namespace vexa::shell {

std::string NewVersionInfoPath();

// Splits at the first "\r\n": the version before it, the description after it (which may hold
// further line breaks). False, leaving the outputs as they were, when the file cannot be read
// or holds no "\r\n".
bool ReadNewVersionInfo(std::wstring& description, std::wstring& version);

// Rewrites the file: version, "\r\n" and description when either is given, else empty.
void WriteNewVersionInfo(const std::wstring* version, const std::wstring* description);

}  // namespace vexa::shell
