// The about dialog of the main window: the program's name, file version and copyright notice,
// centred over the main window and closed by its close button.
#pragma once

#include "app/ui/skinned_window.h"

namespace vexa::app::about_skin {
inline constexpr wchar_t kLayout[] = L"about_dialog";
inline constexpr wchar_t kVersion[] = L"about_dialog_version";
inline constexpr wchar_t kCopyright[] = L"about_dialog_copyright";
inline constexpr wchar_t kClose[] = L"close_button";
}  // namespace vexa::app::about_skin

class CAbout : public CSkinDialog {
  public:
    explicit CAbout(CWnd* parent = nullptr);

    IPlugin* m_pRoot = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CAbout> kEvents[];
};
