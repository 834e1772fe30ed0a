// Splits a phone shell command line into words the way the phone's shell does for a
// simple command: blanks separate words, quotes and backslashes are removed.
// Anything the shell would treat as more than a simple command (pipes, lists,
// redirections, expansions, globs, comments) is refused, so that such a line never runs
// here as something it would not be on a phone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::phonesim::adb {

struct ShellWords {
    std::vector<std::string> words;
    std::string error;  // empty when the line was split
};

ShellWords SplitShellWords(std::string_view line);

}  // namespace vexa::phonesim::adb
