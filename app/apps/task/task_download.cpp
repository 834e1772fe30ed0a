// The download of a task's file over HTTP, on a download thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "platform/net/curl_request.h"
#include "settings/QLM.h"

namespace vexa::task {
namespace {

constexpr std::uint32_t kProgressPauseMs = 200;

std::uint32_t MillisecondTick() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Raise(int event, TaskBase* task) {
    if (TaskManager* manager = TaskManager::Instance())
        manager->Notify(event, task);
}

std::string FirmwareReferer() {
    wchar_t referer[1024] = {};
    return QLM_GetDownloadRefererUrl(referer, 1024) ? text::WideToUtf8(referer) : std::string();
}

// The task's file as the answer arrives: behind the bytes already there when the server sent
// the rest (206), from its start when it sent the whole file (200).
class TaskFileBody : public net::ResponseBody {
  public:
    TaskFileBody(TaskBase& task, int fd, std::uint64_t& resumeOffset)
        : task_(task), fd_(fd), resumeOffset_(resumeOffset) {}

    bool Begin(long status) override {
        if (status == 200 && resumeOffset_ != 0) {
            if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
                return false;
            resumeOffset_ = 0;
        }
        return true;
    }

    bool Write(const char* data, std::size_t size) override {
        if (task_.stopRequestEvent.Wait(0))
            return false;
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                if (written < 0 && (errno == ENOSPC || errno == EDQUOT))
                    Raise(DISK_FULL, nullptr);
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

  private:
    TaskBase& task_;
    int fd_;
    std::uint64_t& resumeOffset_;
};

void ReportProgress(TaskBase& task, std::uint64_t resumeOffset, std::uint64_t total,
                    std::uint64_t now, std::uint64_t& expected) {
    if (total == 0)
        return;
    expected = resumeOffset + total;
    task.localFileSize = expected;
    const auto percent =
        static_cast<std::uint8_t>((resumeOffset + now) * 100 / (resumeOffset + total));
    if (percent == task.percent.load())
        return;
    task.percent.store(percent);
    const std::uint32_t tick = MillisecondTick();
    if (task.lastProgressTick == 0) {
        task.lastProgressTick = tick;
        return;
    }
    if (tick - task.lastProgressTick > kProgressPauseMs)
        Raise(PROGRESS, &task);
    task.lastProgressTick = tick;
}

}  // namespace

bool TaskBase::Download() {
    {
        std::lock_guard<std::mutex> lock(taskLock_);
        if (taskState_ != TASK_STATE_WAIT_DOWNLOAD)
            return false;
        taskState_ = TASK_STATE_DOWNLOADING;
    }
    Raise(DOWNLOAD_STARTED, this);
    stopRequestEvent.Reset();
    stoppedEvent.Reset();

    net::CurlRequest request;
    if (!request.Open(internetUri)) {
        SetError(TASK_ERROR_DOWNLOAD, TASK_ERROR_CODE_NONE);
        return false;
    }
    platform::UniqueFd file(::open(text::WideToUtf8(localFile).c_str(),
                                   O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    const off_t end = file.get() < 0 ? -1 : ::lseek(file.get(), 0, SEEK_END);
    if (end < 0) {
        SetError(TASK_ERROR_DOWNLOAD, TASK_ERROR_CODE_NONE);
        return false;
    }
    std::uint64_t resumeOffset = static_cast<std::uint64_t>(end);
    request.SetResumeFrom(resumeOffset);
    if (GetType() == TASK_TYPE_FIRMWARE)
        request.SetReferer(FirmwareReferer());
    TaskFileBody body(*this, file.get(), resumeOffset);
    request.SetBody(&body);
    // The whole file's length once an answer names it.
    std::uint64_t expected = 0;
    request.SetProgress([this, &resumeOffset, &expected](std::uint64_t total, std::uint64_t now) {
        ReportProgress(*this, resumeOffset, total, now, expected);
        // A stop also ends a transfer that waits for a server gone quiet.
        return !stopRequestEvent.Wait(0);
    });
    bool downloaded = request.Perform(nullptr);
    struct stat info {};
    if (::fstat(file.get(), &info) == 0) {
        localFileSize = static_cast<std::uint64_t>(info.st_size);
        // The progress is what the file holds, also after a broken-off answer.
        if (expected > 0)
            percent.store(static_cast<std::uint8_t>(
                std::min<std::uint64_t>(100, localFileSize * 100 / expected)));
    }
    file.Reset();
    // A resume of a file that is whole already: the server has nothing more to send (416)
    // and names the length the file has.
    if (!downloaded && resumeOffset != 0 && request.UnsatisfiedRangeLength() == resumeOffset) {
        downloaded = true;
        percent.store(100);
    }

    if (downloaded) {
        if (TaskManager* manager = TaskManager::Instance())
            manager->OnDownloaded(this);
        return true;
    }
    if (stopRequestEvent.Wait(0)) {
        // Paused before the stop is confirmed: whoever waited for it reads the new state.
        SetState(TASK_STATE_DOWNLOAD_PAUSED);
        stoppedEvent.Set();
        Raise(DOWNLOAD_PAUSED, this);
    } else {
        SetError(TASK_ERROR_DOWNLOAD, TASK_ERROR_CODE_NONE);
    }
    return false;
}

}  // namespace vexa::task
