// Renovix's texts by number, in English, and their translations from a translation file of
// the install folder. "-lang" names the file: only its name counts, its extension becomes
// ".strings" ("RenovixCn.dll" reads "<install folder>/RenovixCn.strings"); nothing from it is
// ever run. The file is UTF-8 text of lines "<number>=<text>", "\n" standing for a line end;
// other lines are ignored. A text the file lacks stays English.
#pragma once

#include <map>
#include <string>

namespace vexa::renovix {

enum StringId : int {
    kIdsCaption = 129,
    kIdsDownloadingManifest = 130,
    kIdsDownloadingPackage = 131,
    kIdsDownloadProgress = 132,  // "Proceed: %d/%d, Speed: %s"
    kIdsInstalling = 133,
    kIdsInstallProgress = 134,  // "Proceed: %d/%d"
    kIdsManifestFailed = 135,
    kIdsBadManifest = 137,
    kIdsNoPackage = 138,
    kIdsCanceled = 139,
    kIdsPackageFailed = 140,
    kIdsComplete = 141,
    kIdsOk = 142,
    kIdsCancel = 143,
};

class RenovixStrings {
  public:
    RenovixStrings();
    // Reads the translation named by `lang` from `installFolder`; false (English kept) when
    // there is none.
    bool LoadTranslation(const std::wstring& installFolder, const std::wstring& lang);
    // The text of the number; empty for an unknown one.
    std::wstring Get(int id) const;

  private:
    std::map<int, std::wstring> texts_;
};

}  // namespace vexa::renovix
