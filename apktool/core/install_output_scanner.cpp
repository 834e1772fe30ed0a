/*
 * Joins output pieces in a window, so a verdict split between reads is still recognised. The first
 * outcome other than pending is final: later calls of Feed and QuietRead return it unchanged.
 */
#include "apktool/core/install_output_scanner.h"

#include "korlib/connect/package_manager_output.h"

InstallOutcome InstallOutputScanner::Feed(std::string_view bytes) {
    if (outcome_ != InstallOutcome::kPending) {
        return outcome_;
    }
    window_.append(bytes);
    // Remembered apart from the window, because trimming may drop the text that named the package.
    namedPackage_ = namedPackage_ || InstallOutputNamesPackage(window_);
    const InstallOutputVerdict verdict = ReadInstallOutput(window_);
    if (verdict.result == PackageManagerResult::kSuccess) {
        outcome_ = InstallOutcome::kInstalled;
    } else if (verdict.result == PackageManagerResult::kFailure ||
               window_.find(".apk\r\nFailure") != std::string::npos) {
        // A failure without its bracketed code is a failure all the same.
        outcome_ = InstallOutcome::kFailed;
    } else if (window_.size() > kWindowSize) {
        // At 4097 bytes, 3841 go and the last 256 stay.
        window_.erase(0, window_.size() - kKeptTail);
    }
    return outcome_;
}

InstallOutcome InstallOutputScanner::QuietRead() {
    if (outcome_ != InstallOutcome::kPending) {
        return outcome_;
    }
    // Feed does not reset this count.
    ++quietReads_;
    if (!namedPackage_ && quietReads_ > kQuietReadsBeforeStart) {
        outcome_ = InstallOutcome::kFailed;
    } else if (quietReads_ > kQuietReadsAfterStart) {
        outcome_ = InstallOutcome::kDisconnected;
    }
    return outcome_;
}
