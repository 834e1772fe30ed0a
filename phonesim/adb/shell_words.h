// Splits a phone shell command line into words the way the phone's shell does for a
// simple command: blanks separate words, quotes and backslashes are removed, and an input
// redirection ("< FILE", as the adb command line adds it) is set apart. Anything else the
// shell would treat as more than a simple command (pipes, lists, output redirections,
// expansions, globs, comments) is refused, so that such a line never runs here as
// something it would not be on a phone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::phonesim::adb {

struct ShellWords {
    std::vector<std::string> words;
    std::string inputFile;  // the target of "<", empty without one
    std::string error;      // empty when the line was split
};

ShellWords SplitShellWords(std::string_view line);

}  // namespace vexa::phonesim::adb
