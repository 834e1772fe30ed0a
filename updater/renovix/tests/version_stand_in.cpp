// A main program for the updater's tests that only carries the suite's version note: started,
// it leaves "started.txt" beside itself.
#include <unistd.h>

#include <fstream>
#include <string>

int main() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return 1;
    }
    std::string folder(path, static_cast<std::size_t>(length));
    folder.erase(folder.find_last_of('/') + 1);
    std::ofstream(folder + "started.txt") << "started\n";
    return 0;
}
