/*
 * Walks the process tree below this program through /proc and picks processes by the name the
 * kernel keeps. Every listing is a fresh walk, and the ending loop repeats it each round because
 * the tree changes while processes end. Adoption must be switched on first: an orphan would
 * otherwise move to a parent outside this tree, where the walk cannot reach it.
 */
#include "testsupport/own_processes.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace vexa::test {

namespace {

constexpr std::size_t kKernelNameLength = 15;

std::string ProcFile(pid_t pid, const std::string& relative) {
    return "/proc/" + std::to_string(pid) + "/" + relative;
}

// The direct children of a process: those of each of its threads.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = ProcFile(pid, "task");
    DIR* folder = opendir(tasks.c_str());
    if (!folder) {
        return children;  // ended meanwhile
    }
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // Each thread has its own list of child ids, separated by blanks; a thread that ended
        // meanwhile simply yields none.
        std::ifstream list(tasks + "/" + entry->d_name + "/children");
        pid_t child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    closedir(folder);
    return children;
}

std::vector<pid_t> Descendants() {
    std::vector<pid_t> found = ChildrenOf(getpid());
    // The list grows while it is walked, so each new entry is later asked for its own children. An
    // index is needed because push_back can move the storage.
    for (std::size_t next = 0; next < found.size(); ++next) {
        for (pid_t child : ChildrenOf(found[next])) {
            found.push_back(child);
        }
    }
    return found;
}

std::string KernelName(pid_t pid) {
    std::ifstream comm(ProcFile(pid, "comm"));
    std::string name;
    std::getline(comm, name);
    return name;
}

// Zombies, and processes that vanished while being looked at, count as ended.
bool HasEnded(pid_t pid) {
    std::ifstream stat(ProcFile(pid, "stat"));
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The line looks like "42 (name) S 1 ...". The name may itself contain brackets, so the last
    // one is sought; the state letter stands two characters behind it.
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' ||
           line[close + 2] == 'X';
}

// Reaps the process when it is an ended child of this one; others are left alone.
void ReapIfOwnChild(pid_t pid) {
    while (waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool AdoptLeftProcesses() {
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

std::vector<OwnProcess> DescendantsNamed(std::string_view name) {
    // The kernel cuts long names, so "a-very-long-program" has to be compared as
    // "a-very-long-pro".
    const std::string_view kept = name.substr(0, kKernelNameLength);
    std::vector<OwnProcess> named;
    for (pid_t pid : Descendants()) {
        if (KernelName(pid) == kept) {
            named.push_back(OwnProcess{pid, HasEnded(pid)});
        }
    }
    return named;
}

std::vector<pid_t> RunningDescendantsNamed(std::string_view name) {
    std::vector<pid_t> running;
    for (const OwnProcess& process : DescendantsNamed(name)) {
        if (!process.ended) {
            running.push_back(process.pid);
        }
    }
    return running;
}

void EndDescendantsNamed(std::string_view name, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    const auto killAfter = Clock::now() + grace;
    std::set<pid_t> terminated;
    for (;;) {
        for (const OwnProcess& process : DescendantsNamed(name)) {
            if (process.ended) {
                ReapIfOwnChild(process.pid);
            } else if (Clock::now() >= killAfter) {
                kill(process.pid, SIGKILL);
            } else if (terminated.insert(process.pid).second) {
                // insert reports true only for an id not seen before, so each process gets SIGTERM
                // once, however many rounds it takes to end.
                kill(process.pid, SIGTERM);
            }
        }
        if (RunningDescendantsNamed(name).empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reaps children that ended after the last round had looked at them, so that no zombie of that
    // name stays behind.
    for (const OwnProcess& process : DescendantsNamed(name)) {
        ReapIfOwnChild(process.pid);
    }
}

}  // namespace vexa::test
