/*
 * Supplies sample tasks and compares tasks by turning each into one line of text. Because the
 * comparison uses that text, a failure can print both tasks in full. Lists are compared pair by
 * pair in order, so the same tasks in another order count as different. The fill function appends
 * to the lists it gets and does not clear them.
 */
#include "app/apps/task/tests/task_fixtures.h"

#include "platform/base/text_convert.h"

namespace vexa::task::test {

void FillPackageAndTheme(TaskList& doing, TaskList& complete) {
    auto package = MakeTask<TaskPackage>(L"微信", TASK_STATE_DOWNLOADING);
    package->appVersion = L"8.0.1";
    doing.push_back(std::move(package));
    auto theme = MakeTask<TaskTheme>(L"秋天", TASK_STATE_COMPLETE);
    // An empty address puts an empty field into the sample.
    theme->internetUri.clear();
    theme->localFile = L"/home/user/themes/秋天.thm";
    theme->percent = 100;
    // MakeTask has already restored the state with kNeverCompleted, so a second restore is needed
    // to store a completion time.
    TaskRecordAccess::Restore(*theme, TASK_STATE_COMPLETE, L"2026-12-01 08:09:10");
    complete.push_back(std::move(theme));
}

::testing::AssertionResult SameTask(const TaskBase& expected, const TaskBase& actual) {
    // The placeholder keeps a task of another class distinct from a package whose version is
    // empty.
    const auto version = [](const TaskBase& task) {
        const auto* package = dynamic_cast<const TaskPackage*>(&task);
        return package ? package->appVersion : L"(no package)";
    };
    const auto describe = [&version](const TaskBase& task) {
        return text::WideToUtf8(
            L"[" + std::to_wstring(task.GetType()) + L"|" + task.name + L"|" + task.internetUri +
            L"|" + task.localFile + L"|" + std::to_wstring(task.localFileSize) + L"|" +
            std::to_wstring(task.GetState()) + L"|" + std::to_wstring(task.taskError) + L"|" +
            std::to_wstring(task.errorCode) + L"|" + std::to_wstring(task.percent.load()) + L"|" +
            task.GetCompleteTime() + L"|" + version(task) + L"]");
    };
    if (describe(expected) == describe(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(expected) << " != " << describe(actual);
}

::testing::AssertionResult SameLists(const TaskList& expected, const TaskList& actual) {
    // The sizes must agree first, since the loop below advances the second iterator without
    // checking for its end.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << expected.size() << " != " << actual.size() << " tasks";
    auto a = actual.begin();
    for (const auto& e : expected) {
        if (auto same = SameTask(*e, **a++); !same)
            return same;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vexa::task::test
