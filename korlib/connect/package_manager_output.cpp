/*
 * Searches the whole output each time and keeps no state, so a call can be repeated with the same
 * text grown longer and judges it afresh.
 */
#include "korlib/connect/package_manager_output.h"

#include "platform/base/text_convert.h"

InstallOutputVerdict ReadInstallOutput(std::string_view output) {
    if (output.find(".apk\r\nSuccess") != std::string_view::npos) {
        return {PackageManagerResult::kSuccess, {}};
    }
    constexpr std::string_view kFailure = ".apk\r\nFailure";
    const std::size_t failure = output.find(kFailure);
    if (failure == std::string_view::npos) {
        return {};
    }
    const std::size_t open = output.find('[', failure + kFailure.size());
    const std::size_t close = open == std::string_view::npos ? open : output.find(']', open + 1);
    // Output that so far ends in "Failure [INSTALL" has no closing bracket yet, so the result
    // stays pending until a later call sees the rest.
    if (close == std::string_view::npos) {
        return {};
    }
    return {PackageManagerResult::kFailure,
            vexa::text::Utf8ToWide(output.substr(open + 1, close - open - 1))};
}

// "Success" is tested first, so output holding both words counts as a success.
PackageManagerResult ReadUninstallOutput(std::string_view output) {
    if (output.find("Success") != std::string_view::npos) {
        return PackageManagerResult::kSuccess;
    }
    if (output.find("Failure") != std::string_view::npos) {
        return PackageManagerResult::kFailure;
    }
    return PackageManagerResult::kPending;
}

bool InstallOutputNamesPackage(std::string_view output) {
    return output.find("pkg:") != std::string_view::npos;
}
