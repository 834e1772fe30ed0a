// Starting a program that outlives its starter: from an argument array (no shell), in a
// session of its own, with standard input and output on /dev/null and no other descriptor
// of the starter.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vexa::notice {

// False, with *error telling why, when the program cannot be started. A starter that lives on
// reaps the child (*pid) with ReapEnded.
bool StartDetached(const std::vector<std::string>& arguments, std::string* error = nullptr,
                   pid_t* pid = nullptr);
// Reaps those of the children that have ended and drops them from the list.
void ReapEnded(std::vector<pid_t>& children);

}  // namespace vexa::notice
