/*
 * Writes a screenshot to a chosen file or puts it on the clipboard, with or without the picture of
 * a phone around it. Both ways share FrameForCurrentPhone, which asks the session for the firmware
 * version and leaves the drawing to FrameInShell. Saving then settles the path and lets its
 * extension decide the file format; copying flattens the picture over white first. A framing that
 * fails makes the whole request fail, with no fall back to the plain picture. The one piece of
 * shared state is the replaceable file chooser.
 */
#include "app/shell/screenshot_save_helper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <filesystem>

#include "app/shell/current_phone_session.h"
#include "app/shell/phone_shell.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/device_info_system.h"
#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/qt_text.h"

namespace {

constexpr UINT kSaveTitleString = 773;
constexpr UINT kProposedNameString = 774;

// The order must match the filter list in PlatformFileChooser, since ResolveSavePath uses the
// dialog's filter index to pick from here.
const wchar_t* const kFilterExtensions[] = {L"png", L"jpg", L"bmp"};

IScreenshotFileChooser* g_chooser = nullptr;

// The platform's save-as dialog, without an owner window.
class PlatformFileChooser final : public IScreenshotFileChooser {
  public:
    std::optional<ScreenshotSaveChoice> ChooseSavePath(const std::wstring& title,
                                                       const std::wstring& proposedName) override {
        const std::vector<FileDialogFilter> filters = {
            {L"PNG files", L"*.png"}, {L"JPG files", L"*.jpg"}, {L"BMP files", L"*.bmp"}};
        ScreenshotSaveChoice choice;
        if (!GetSaveFileName(title, proposedName, filters, choice.path, choice.filterIndex)) {
            return std::nullopt;
        }
        return choice;
    }
};

// The extension of the path's file name, without the dot; empty when there is none.
std::wstring ExtensionOf(const std::wstring& path) {
    // A dot before the last slash belongs to a folder: in "a.b/shot" the dot is at 1 and the slash
    // at 3, so the name has no extension.
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return L"";
    }
    return path.substr(dot + 1);
}

bool WriteImage(const QImage& image, const std::wstring& path) {
    const QString file = vexa::ui::ToQString(path);
    // QImage::save is given no format and takes it from the file name's suffix, so the path must
    // have been through ResolveSavePath. The file must also be found on disk before the write
    // counts as done.
    return image.save(file) && std::filesystem::exists(vexa::text::WideToUtf8(path));
}

}  // namespace

void CScreenshotSaveHelper::SetFileChooser(IScreenshotFileChooser* chooser) {
    g_chooser = chooser;
}

std::wstring CScreenshotSaveHelper::ProposedFileName(const std::tm& local) {
    const std::wstring format = LoadResString(kProposedNameString);
    wchar_t name[260] = {};
    // The string must hold six integer conversions in this order. tm_year counts from 1900 and
    // tm_mon from 0, so 100 and 0 are printed as 2000 and 1.
    std::swprintf(name, std::size(name), format.c_str(), local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

std::wstring CScreenshotSaveHelper::ResolveSavePath(const std::wstring& typed, int filterIndex) {
    // An index outside 0 to 2 falls back to PNG. A typed "shot.gif" with index 1 becomes
    // "shot.gif.jpg": an unknown extension is kept as part of the name.
    const int index = filterIndex >= 0 && filterIndex < 3 ? filterIndex : 0;
    const std::wstring ext = ExtensionOf(typed);
    const bool known =
        std::any_of(std::begin(kFilterExtensions), std::end(kFilterExtensions),
                    [&](const wchar_t* e) { return vexa::text::EqualsIgnoringCase(ext, e); });
    return known ? typed : typed + L"." + kFilterExtensions[index];
}

RECT CScreenshotSaveHelper::FitIntoScreenRect(const RECT& screen, int sw, int sh) {
    const int rw = screen.right - screen.left;
    const int rh = screen.bottom - screen.top;
    if (sw <= 0 || sh <= 0) {
        return RECT{screen.left, screen.top, screen.left, screen.top};
    }
    // The smaller of the two scales makes the shot fit both ways, and the space left over is split
    // evenly. For a 480 x 800 screen at (0, 0) and a 720 x 1280 shot the scales are 0.625 and
    // 0.667; 0.625 gives 450 x 800, placed with its left edge at 15.
    const double s = std::min(static_cast<double>(rh) / sh, static_cast<double>(rw) / sw);
    const int nw = static_cast<int>(sw * s);
    const int nh = static_cast<int>(sh * s);
    const int left = screen.left + (rw - nw) / 2;
    const int top = screen.top + (rh - nh) / 2;
    return RECT{left, top, left + nw, top + nh};
}

std::optional<QImage> CScreenshotSaveHelper::FrameInShell(const QImage& shot,
                                                          const std::wstring& firmware,
                                                          const std::wstring& skinFolder,
                                                          const std::string& iniPath) {
    std::wstring name = vexa::shell::ShellNameOfFirmware(firmware);
    std::wstring picturePath = vexa::shell::ShellPicturePath(skinFolder, name);
    if (!std::filesystem::exists(vexa::text::WideToUtf8(picturePath))) {
        // The name changes together with the path, because the screen rectangle read below must
        // belong to the picture in use.
        name = vexa::shell::kDefaultShellName;
        picturePath = vexa::shell::ShellPicturePath(skinFolder, name);
        if (!std::filesystem::exists(vexa::text::WideToUtf8(picturePath))) {
            return std::nullopt;
        }
    }
    const std::optional<RECT> screen = vexa::shell::ReadShellPictureRect(name, iniPath);
    if (!screen) {
        return std::nullopt;
    }
    QImage shell(vexa::ui::ToQString(picturePath));
    if (shell.isNull() || shot.isNull()) {
        return std::nullopt;
    }
    // ARGB32 gives the shell an alpha channel and 32-bit pixels, which the QRgb row access below
    // relies on.
    shell = shell.convertToFormat(QImage::Format_ARGB32);
    const RECT fit = FitIntoScreenRect(*screen, shot.width(), shot.height());
    {
        QPainter painter(&shell);
        // Source mode replaces the shell's pixels, alpha included, instead of blending with them.
        // The block ends the painter before the pixels are changed directly.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top),
                          shot);
    }
    // The screen area is opaque whatever the picture's own alpha was.
    for (int y = std::max<int>(fit.top, 0); y < std::min<int>(fit.bottom, shell.height()); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shell.scanLine(y));
        for (int x = std::max<int>(fit.left, 0); x < std::min<int>(fit.right, shell.width()); ++x) {
            row[x] |= 0xFF000000u;
        }
    }
    return shell;
}

std::optional<QImage> CScreenshotSaveHelper::FrameForCurrentPhone(const QImage& shot) {
    std::wstring firmware;
    {
        // The device operation covers just the session query. The version is copied into firmware
        // before it ends, so the slower picture work runs without holding it.
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::TSession* session = operation ? CurrentPhoneSession() : nullptr;
        vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
        if (!info) {
            return std::nullopt;
        }
        const wchar_t* version = info->GetFirmwareVersion();
        firmware = version ? version : L"";
    }
    return FrameInShell(shot, firmware, vexa::app::AppSkinFolder(),
                        vexa::shell::PhoneShellIniPath());
}

QImage CScreenshotSaveHelper::OverWhite(const QImage& picture) {
    // RGB32 has no alpha, and the painter's default mode blends, so a half-transparent black pixel
    // comes out mid-grey. A null picture has an empty size and returns a null image.
    QImage white(picture.size(), QImage::Format_RGB32);
    if (white.isNull()) {
        LOG_Error("CreateCompatibleBitmap failed. %s:%d", __FILE__, __LINE__);
        return white;
    }
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, picture);
    return white;
}

int CScreenshotSaveHelper::SaveToFile(const QImage& bitmap, int includeShell) {
    static PlatformFileChooser platformChooser;
    IScreenshotFileChooser* chooser = g_chooser ? g_chooser : &platformChooser;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::optional<ScreenshotSaveChoice> choice =
        chooser->ChooseSavePath(LoadResString(kSaveTitleString), ProposedFileName(local));
    if (!choice) {
        return kSaveCancelled;
    }
    const std::wstring path = ResolveSavePath(choice->path, choice->filterIndex);
    bool written = false;
    if (includeShell == 1) {
        const std::optional<QImage> framed = FrameForCurrentPhone(bitmap);
        written = framed && WriteImage(*framed, path);
    } else {
        // The plain screenshot carries no alpha channel.
        written =
            !bitmap.isNull() && WriteImage(bitmap.convertToFormat(QImage::Format_RGB32), path);
    }
    if (!written) {
        LOG_Error("[CScreenshotSaveHelper] create file failed.%s:%d", __FILE__, __LINE__);
        return kSaveFailed;
    }
    return kSaved;
}

int CScreenshotSaveHelper::CopyToClipboard(const QImage& bitmap, int includeShell) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        LOG_Error("empty clipboard failed. %s:%d", __FILE__, __LINE__);
        return kCopyFailed;
    }
    // The old contents go before the picture is built, so a failed framing leaves the clipboard
    // empty.
    clipboard->clear();
    QImage picture;
    if (includeShell == 1) {
        if (const std::optional<QImage> framed = FrameForCurrentPhone(bitmap)) {
            picture = OverWhite(*framed);
        }
    } else if (!bitmap.isNull()) {
        picture = OverWhite(bitmap);
    }
    if (picture.isNull()) {
        return kCopyFailed;
    }
    clipboard->setImage(picture);
    // setImage reports no result, so the picture is read back to learn whether it arrived.
    if (clipboard->image().isNull()) {
        LOG_Error("set clipboard data failed. %s:%d", __FILE__, __LINE__);
        return kCopyFailed;
    }
    return kCopied;
}
