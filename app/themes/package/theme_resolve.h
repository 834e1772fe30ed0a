// CThemeResolve: what the themes page shows of a theme package (".theme", a ZIP archive):
// its preview picture, copied into a folder of the caller, and its summary text. Entries are
// found without regard to case; nothing else of the package is read.
//
// Packages come from the phone, so nothing the package declares is trusted: entries are read
// to their end under fixed caps, the description is parsed without any DTD or entity, and the
// preview is created as a new file that no link can redirect.
#pragma once

#include <cstddef>
#include <string>

namespace vexa::themes {

// Entry names inside a package, compared without regard to case.
inline constexpr char kPreviewJpegEntry[] = "assets/picture/menu.jpg";
inline constexpr char kPreviewPngEntry[] = "assets/picture/menu.png";
inline constexpr char kThemeInfoEntry[] = "assets/xml/ThemeInfo.xml";

class CThemeResolve {
  public:
    // The description is read up to this size, the preview copied up to that one; a larger
    // entry counts as missing.
    static constexpr std::size_t kMaxInfoBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxPreviewBytes = std::size_t{16} << 20;

    CThemeResolve() = default;
    virtual ~CThemeResolve() = default;
    CThemeResolve(const CThemeResolve&) = delete;
    CThemeResolve& operator=(const CThemeResolve&) = delete;

    // False, outputs untouched, when the package or the folder is missing. Otherwise the
    // preview file's path (its file may be empty: no ZIP, no picture entry) and the summary,
    // or the package's file name when the package holds none; true.
    bool Resolve(const std::wstring& packagePath, std::wstring& previewPath, std::wstring& summary,
                 const std::wstring& folder);

    // "<folder>/<package file name><extension>", or with the local time "%d%d%d%d%d%d" (year
    // to second, unpadded) before the extension when that file exists already.
    void MakePreviewPath(const std::wstring& packagePath, const std::wstring& folder,
                         const std::wstring& extension);
    // Writes the preview file (JPEG entry before PNG entry) and reads the summary. False when
    // the preview file cannot be created or the package or its description cannot be read.
    bool ExtractPreviewAndSummary(const std::wstring& packagePath);

    const std::wstring& PreviewPath() const { return previewPath_; }
    const std::wstring& Summary() const { return summary_; }

  private:
    std::wstring previewPath_;
    std::wstring summary_;
};

// The summary in a package description (UTF-8 XML, root "VexaSmartPhoneThemeInfo", child
// "Summary"): empty when the text is not well-formed, declares a DTD or lacks the element.
std::wstring ReadThemeSummary(const std::string& xml);

}  // namespace vexa::themes
