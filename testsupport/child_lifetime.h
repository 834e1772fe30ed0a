// Children that a test program starts (adb servers, simulated phones) end with it, even
// when the program itself is killed (a CTest time-out) and has no chance to stop them.
#pragma once

#include <string>
#include <vector>

namespace vexa::test {

// The arguments to start instead of `arguments`, so that the child gets SIGKILL when the
// thread that starts it ends (util-linux's setpriv sets the parent-death signal, then runs
// the program). Start such children from the test's main thread. Unchanged where setpriv is
// missing or the program cannot be found, so that a start still fails as it would.
std::vector<std::string> EndingWithThisProgram(std::vector<std::string> arguments);

}  // namespace vexa::test
