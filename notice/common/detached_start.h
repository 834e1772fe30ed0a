// Starting a program that outlives its starter: from an argument array (no shell), in a
// session of its own, with standard input and output on /dev/null and no other descriptor
// of the starter.
#pragma once

#include <string>
#include <vector>

namespace vexa::notice {

// False, with *error telling why, when the program cannot be started. With `reap` a thread
// of its own waits for the child's end, so that a starter that lives on leaves no zombie.
bool StartDetached(const std::vector<std::string>& arguments, std::string* error = nullptr,
                   bool reap = false);

}  // namespace vexa::notice
