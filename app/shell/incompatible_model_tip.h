// The tip for a phone model that the program does not serve ("K512" and "R286"): shown
// modally when the user picks such a phone, with a link to the maker's software download
// page.
#pragma once

#include <string>
#include <string_view>

#include "app/ui/skinned_window.h"

namespace vexa::shell {

namespace incompatible_model_skin {
inline constexpr wchar_t kLayout[] = L"tip_dlg_of_incompatible_phone_model";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kDownloadPage[] = L"jump_to_download_page";
}  // namespace incompatible_model_skin

// The maker's list of software for its phones, opened by the tip's link.
inline constexpr wchar_t kSoftwareDownloadPageAddress[] =
    L"https://download.vexa.invalid/software/";

// The models that the program refuses to connect (exact, case-sensitive).
bool IsRefusedPhoneModel(std::wstring_view model);

}  // namespace vexa::shell

class CTipOfIncompatiblePhoneModel : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 648;

    explicit CTipOfIncompatiblePhoneModel(CWnd* parent = nullptr);

    IPlugin* m_pRoot = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CTipOfIncompatiblePhoneModel> kEvents[];

    LRESULT OnCloseNode(IPlugin*, int, int);
    LRESULT OnDownloadPage(IPlugin*, int, int);
};

// True for a model the program serves; for a refused one the tip is shown modally over
// `parent` first and the answer is false.
bool IsModelAccepted(const std::wstring& model, CWnd* parent);
