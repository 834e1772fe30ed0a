// The program folder: the one folder that holds every program and shared library of the
// suite, and the files the suite keeps beside them (skin, settings file, action map, ...).
#pragma once

#include <string>

namespace vexa::platform {

// Name of the environment variable that points the program folder elsewhere (tests).
inline constexpr const char* kProgramFolderVariable = "VEXA_PROGRAM_DIR";

// The folder of the running module (the shared library or program this code is linked
// into), without a trailing slash; the variable above wins when it is set and not empty.
std::string ProgramFolder();

// ProgramFolder() + "/" + name.
std::string ProgramFile(const std::string& name);

// The user's home folder ($HOME, else the password database entry).
std::string HomeFolder();

}  // namespace vexa::platform
