// Arbitrary bytes as "tasks.dat": what the reader keeps, whole file or not, is written out
// again and reads back whole as the same lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/apps/task/task_list_file.h"

using namespace vexa::task;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TaskList doing;
    TaskList complete;
    ParseTaskListText(std::string_view(reinterpret_cast<const char*>(data), size), doing, complete);

    const std::string written = TaskListText(doing, complete);
    TaskList doingAgain;
    TaskList completeAgain;
    if (!ParseTaskListText(written, doingAgain, completeAgain) ||
        doingAgain.size() != doing.size() || completeAgain.size() != complete.size() ||
        TaskListText(doingAgain, completeAgain) != written) {
        std::abort();
    }
    return 0;
}
