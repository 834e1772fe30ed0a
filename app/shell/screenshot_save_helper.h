// CScreenshotSaveHelper: turns a screenshot of the phone screen into a PNG, JPG or BMP file
// chosen by the user, or into a clipboard picture; framed, on request, in the skin's phone
// shell picture of the connected phone. The callers tell the user the result.
#pragma once

#include <QImage>

#include <ctime>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

// What the user chose in the save dialog: the path as typed and the file type's index in
// the filter list (0 PNG, 1 JPG, 2 BMP).
struct ScreenshotSaveChoice {
    std::wstring path;
    int filterIndex = 0;
};

// The save dialog; the program's own shows the platform's save-as dialog, tests give one of
// their own.
class IScreenshotFileChooser {
  public:
    virtual ~IScreenshotFileChooser() = default;
    // None when the user cancelled.
    virtual std::optional<ScreenshotSaveChoice> ChooseSavePath(
        const std::wstring& title, const std::wstring& proposedName) = 0;
};

class CScreenshotSaveHelper {
  public:
    enum SaveResult { kSaved = 0, kSaveFailed = 1, kSaveCancelled = 2 };
    enum CopyResult { kCopied = 0, kCopyFailed = 1 };

    // Asks for a file name and writes the screenshot there (framed when includeShell is 1).
    static int SaveToFile(const QImage& bitmap, int includeShell);
    // Puts the screenshot (framed when includeShell is 1) on the clipboard, white where the
    // shell is transparent.
    static int CopyToClipboard(const QImage& bitmap, int includeShell);

    // The dialog SaveToFile uses; null gives the platform's back. The caller keeps it.
    static void SetFileChooser(IScreenshotFileChooser* chooser);

    // String 774 with the local time.
    static std::wstring ProposedFileName(const std::tm& local);
    // The path to write: as typed when its extension is "png", "jpg" or "bmp" (any case),
    // else with the chosen type's extension appended.
    static std::wstring ResolveSavePath(const std::wstring& typed, int filterIndex);
    // Where a sw x sh screenshot goes in the screen rectangle, keeping its proportions.
    static RECT FitIntoScreenRect(const RECT& screen, int sw, int sh);
    // The screenshot drawn into the screen area of the shell picture of the firmware
    // version's shell ("default" when that picture is missing), made opaque there; none when
    // neither picture, the screen area or the picture cannot be had.
    static std::optional<QImage> FrameInShell(const QImage& shot, const std::wstring& firmware,
                                              const std::wstring& skinFolder,
                                              const std::string& iniPath);
    // The same for the connected phone with the product skin; none without a session.
    static std::optional<QImage> FrameForCurrentPhone(const QImage& shot);
    // The clipboard picture: the picture over white.
    static QImage OverWhite(const QImage& picture);
};
