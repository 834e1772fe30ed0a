// TransferMeter: the figures of the one running file transfer run (the progress dialog is
// modal, so only one runs at a time): kilobytes in all and done, items in all and done, the
// whole percentage and the remaining-time text. The thread that moves the bytes feeds it
// through OnProgress; the window's thread reads it when the posted progress message comes.
//
// Speed and remaining time are measured once per N calls, N growing with the run's size, so
// that a run gets about the same number of samples whatever its size. A kilobyte is 1000
// bytes here. The clock is injectable (nanoseconds of a steady clock by default).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// "1小时2分5秒": hours when above 0, minutes when above 0, then always seconds.
std::wstring RemainingTimeText(std::uint32_t milliseconds);

class TransferMeter {
  public:
    using Clock = std::function<std::uint64_t()>;  // nanoseconds, steady
    // The sampling divisors: bytes of a batch per sample, bytes of one file per sample.
    static constexpr std::uint32_t kBatchBytesPerSample = 2621400;
    static constexpr std::uint32_t kFileBytesPerSample = 655350;

    explicit TransferMeter(Clock clock = SteadyNanoseconds);

    // Starts a run: every figure back to 0 or empty, the cycle closed; the sample period
    // from the run's bytes (whole kilobytes x 1000, wrapping in 32 bits) and the divisor.
    void Start(int itemCount, double totalKilobytes, std::uint32_t bytesPerSample);
    // One call of a file's progress (its size and bytes moved so far). True when the whole
    // percentage grew, so that one progress message is due.
    bool OnProgress(std::int64_t total, std::int64_t done);
    void ItemDone() { ++doneItems_; }

    unsigned Percent() const { return percent_; }
    int ItemCount() const { return itemCount_; }
    int DoneItems() const { return doneItems_; }
    double TotalKilobytes() const { return totalKilobytes_; }
    double DoneKilobytes() const { return doneKilobytes_; }
    double Speed() const { return speed_; }
    std::uint32_t SamplePeriod() const { return samplePeriod_; }
    // A copy of the last text made, taken under the lock.
    std::wstring TimeLeft() const;

    static std::uint64_t SteadyNanoseconds();

  private:
    Clock clock_;
    mutable std::mutex textMutex_;
    std::wstring timeLeft_;
    std::atomic<double> totalKilobytes_{0};
    std::atomic<double> doneKilobytes_{0};
    std::atomic<int> itemCount_{0};
    std::atomic<int> doneItems_{0};
    std::atomic<double> speed_{0};
    std::atomic<unsigned> percent_{0};
    // Sampling state: written only by the thread moving the bytes.
    std::uint32_t calls_ = 0;
    std::uint32_t samplePeriod_ = 1;
    std::optional<std::uint64_t> cycleStart_;
    double cycleStartKilobytes_ = 0;
    double lastFileProgress_ = 0;
};
