// Renovix's command line: flags "-x", "-U", "-app", "-ver", "-url", "-d" and "-lang", each
// followed by its value, names compared case-sensitively. A token beginning with "-" is a
// flag; one that names no flag only ends the wait for a value. A later value of a flag
// replaces an earlier one; a value after no flag is ignored. ("/" does not mark a flag here:
// the install folder itself begins with it.)
//
// The proxy credentials never travel on the command line, where other users can read them:
// "-U -" says that "user:password" comes as the first line of standard input.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::renovix {

struct UpdateArguments {
    std::wstring app;                 // the main program's file name in the install folder
    std::wstring ver;                 // the running version
    std::wstring url;                 // the update manifest's address
    std::wstring d;                   // the install folder
    std::wstring lang;                // names the translation file
    std::wstring x;                   // proxy host:port
    bool credentialsOnInput = false;  // "-U -"
    bool credentialsRefused = false;  // "-U" with a value on the command line
};

// The tokens after the program's name.
UpdateArguments ParseUpdateArguments(const std::vector<std::wstring>& tokens);

// Nothing when the arguments can be used; else the error line to log ("[app] argument not
// supplied.", ...): app, ver, url and d are required, in this order; ver must be digits and
// dots (it names the backup folder), app a plain file name, d an absolute path.
std::optional<std::string> ArgumentsError(const UpdateArguments& arguments);

}  // namespace vexa::renovix
