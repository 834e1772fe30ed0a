// Reads the output of "pm install" as it arrives, in a window of bounded size, and decides
// when the install is over: the package manager's verdict, or silence. Silence before the
// package manager named the package ("pkg:") ends the install as failed after more than
// kQuietReadsBeforeStart empty reads; once it did, more than kQuietReadsAfterStart empty
// reads mean the phone went away.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class InstallOutcome { kPending, kInstalled, kFailed, kDisconnected };

inline constexpr int kQuietReadsBeforeStart = 10;
inline constexpr int kQuietReadsAfterStart = 30;

class InstallOutputScanner {
  public:
    // Adds bytes received; the outcome so far.
    InstallOutcome Feed(std::string_view bytes);
    // Counts one read that brought nothing (time-out or end of stream); the outcome so far.
    InstallOutcome QuietRead();
    InstallOutcome Outcome() const { return outcome_; }

    // The most output kept: older bytes give way, the tail that a verdict may still need
    // stays.
    static constexpr std::size_t kWindowSize = 4096;
    static constexpr std::size_t kKeptTail = 256;

  private:
    std::string window_;
    bool namedPackage_ = false;
    int quietReads_ = 0;
    InstallOutcome outcome_ = InstallOutcome::kPending;
};
