// The processes a test program started, directly or through the programs it started. The
// test program becomes the reaper of what its children leave behind (a service started
// detached, say), so such a process stays below it and is found there, never among the
// machine's processes: a test never looks at or acts on a process another program started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>
#include <vector>

namespace vexa::test {

// Makes this process the reaper of every process started below it whose parent ends. Call
// it before the programs are started; false where the system offers no reaper role.
bool AdoptLeftProcesses();

struct OwnProcess {
    pid_t pid = 0;
    bool ended = false;  // ended, not yet reaped (a zombie)
};

// This process's descendants whose program name is `name` (compared as the kernel keeps it,
// at most 15 characters), ended ones included until they are reaped.
std::vector<OwnProcess> DescendantsNamed(std::string_view name);
// Only those still running.
std::vector<pid_t> RunningDescendantsNamed(std::string_view name);

// Ends the descendants named `name`: SIGTERM, SIGKILL to those still running after `grace`;
// reaps those that are this process's own children. Descendants that they leave behind in
// turn (adopted by this process meanwhile) are ended too. Do not use it for a child that a
// platform::Process object still owns: that object reaps its own child.
void EndDescendantsNamed(std::string_view name,
                         std::chrono::milliseconds grace = std::chrono::seconds(10));

}  // namespace vexa::test
