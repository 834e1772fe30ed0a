/*
 * Puts a setpriv command in front of a child's argument list, but only after finding that both
 * setpriv and the program itself can be executed.
 */
#include "testsupport/child_lifetime.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vexa::test {

namespace {

constexpr const char* kSetPriv = "/usr/bin/setpriv";

// Whether the program runs: a path as given, a bare name on PATH.
bool IsRunnable(const std::string& program) {
    if (program.empty()) {
        return false;
    }
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        // With PATH "/bin:/usr/bin" the first turn tests /bin and leaves "/usr/bin"; that has no
        // colon, so the rest becomes empty and the loop ends.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> EndingWithThisProgram(std::vector<std::string> arguments) {
    if (arguments.empty() || access(kSetPriv, X_OK) != 0 || !IsRunnable(arguments.front())) {
        return arguments;
    }
    // The "--" ends setpriv's own options, so the program's arguments are not read as such.
    arguments.insert(arguments.begin(), {kSetPriv, "--pdeathsig", "KILL", "--"});
    return arguments;
}

}  // namespace vexa::test
