/*
 * Turns the byte counts of a running transfer into a percentage, a speed and a remaining-time
 * text. Start sets the run's totals and derives how many OnProgress calls make one sampling cycle.
 * OnProgress adds newly moved bytes on each call, reads the clock at the first and last call of a
 * cycle, and replaces the text when the cycle shows a positive speed. textMutex_ guards that text,
 * since TimeLeft may be called from another thread meanwhile.
 */
#include "app/files/ui/transfer_meter.h"

#include <chrono>

#include "app/files/ui/file_texts.h"

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

}  // namespace

std::wstring RemainingTimeText(std::uint32_t milliseconds) {
    const std::uint32_t seconds = milliseconds / 1000;
    const std::uint32_t hours = seconds / 3600;
    const std::uint32_t minutes = (seconds - hours * 3600) / 60;
    std::wstring text;
    if (hours > 0) {
        text += files_text::WithNumber(files_text::kHours, static_cast<int>(hours));
    }
    if (minutes > 0) {
        text += files_text::WithNumber(files_text::kMinutes, static_cast<int>(minutes));
    }
    return text + files_text::WithNumber(files_text::kSeconds, static_cast<int>(seconds % 60));
}

TransferMeter::TransferMeter(Clock clock) : clock_(std::move(clock)) {}

std::uint64_t TransferMeter::SteadyNanoseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void TransferMeter::Start(int itemCount, double totalKilobytes, std::uint32_t bytesPerSample) {
    {
        std::lock_guard lock(textMutex_);
        timeLeft_.clear();
    }
    totalKilobytes_ = totalKilobytes;
    doneKilobytes_ = 0;
    itemCount_ = itemCount;
    doneItems_ = 0;
    speed_ = 0;
    percent_ = 0;
    cycleStart_.reset();
    cycleStartKilobytes_ = 0;
    // The run's bytes wrap in 32 bits on purpose: only the sampling rate depends on them.
    const auto bytes =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(totalKilobytes) * 1000);
    // 10000 kB with kFileBytesPerSample gives 10000000 / 655350 = 15, so speed is measured once in
    // 15 calls.
    samplePeriod_ = bytes / bytesPerSample;
    // A run smaller than the divisor gives 0, which calls_ cannot equal after its increment; with
    // 1, each call closes a cycle.
    if (samplePeriod_ == 0) {
        samplePeriod_ = 1;
    }
}

bool TransferMeter::OnProgress(std::int64_t total, std::int64_t done) {
    if (calls_++ == 0) {
        cycleStart_ = clock_();
        cycleStartKilobytes_ = doneKilobytes_;
    }
    const double doneBytes = static_cast<double>(static_cast<std::uint64_t>(done));
    // done counts from the start of the current file, so only the growth since the previous call
    // is added: 3000 and then 5000 bytes add 3 and 2 kB.
    doneKilobytes_ = doneKilobytes_ + (doneBytes - lastFileProgress_) / 1000;
    const unsigned before = percent_;
    const double all = totalKilobytes_;
    const unsigned now = all > 0 ? static_cast<unsigned>(doneKilobytes_ * 100 / all) : 0;
    percent_ = now;
    if (calls_ == samplePeriod_ && cycleStart_) {
        const double seconds = static_cast<double>(clock_() - *cycleStart_) / kNanosecondsPerSecond;
        if (seconds > 0) {
            speed_ = (doneKilobytes_ - cycleStartKilobytes_) / seconds;
            if (speed_ > 0) {
                // kB times 1000 over kB per second gives milliseconds: 5000 kB left at 1000 kB/s
                // is 5000 ms.
                const double left = (all - doneKilobytes_) * 1000 / speed_;
                const auto milliseconds =
                    static_cast<std::uint32_t>(static_cast<std::uint64_t>(left > 0 ? left : 0));
                std::wstring text = RemainingTimeText(milliseconds);
                std::lock_guard lock(textMutex_);
                timeLeft_ = std::move(text);
            }
        }
    }
    lastFileProgress_ = done == total ? 0 : doneBytes;
    if (calls_ >= samplePeriod_) {
        calls_ = 0;
        cycleStart_.reset();
    }
    return now > before;
}

std::wstring TransferMeter::TimeLeft() const {
    std::lock_guard lock(textMutex_);
    return timeLeft_;
}
