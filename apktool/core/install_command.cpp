#include "apktool/core/install_command.h"

#include "platform/base/text_compare.h"

namespace {

bool HasRoom(const StorageState& partition) {
    // More than a fifth of the total free; in whole numbers free > total / 5 says exactly
    // that, without the overflow of 5 × free.
    return partition.freeBytes > 0 && partition.freeBytes > partition.totalBytes / 5;
}

}  // namespace

std::wstring ChooseInstallOptions(const StorageState& sdCard, const StorageState& dataPartition) {
    const bool sdMounted = vexa::text::EqualsIgnoringCase(sdCard.state, L"mounted");
    if (HasRoom(dataPartition)) {
        return sdMounted ? L"-r" : L"-r -f";
    }
    if (sdMounted) {
        return sdCard.freeBytes > 0 ? L"-r -s" : L"-r";
    }
    return dataPartition.freeBytes == 0 ? L"-r -f" : L"-r";
}

std::wstring InstallRequest(const std::wstring& options, const std::wstring& phonePath) {
    return L"shell:pm install " + options + L" " + phonePath;
}
