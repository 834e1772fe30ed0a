// The feedback form of the main window: phone type and firmware (from the connected phone, or
// typed), a free text, nine problem categories and a way to be contacted (QQ, telephone or
// e-mail). Submitting posts the form to the web site's feedback interface and closes the
// dialog: OK when the site answered, cancel after message 1040.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::shell {

// The fifteen texts of one submission, in the order the form sends them.
struct FeedbackRecord {
    std::wstring phoneType;
    std::wstring freeText;
    std::wstring firmwareVersion;
    std::wstring programVersion;
    std::array<std::wstring, 9> categories;  // a checked box's text, else empty
    std::wstring contactType;
    std::wstring contactValue;
};

// Checks the contact text against the way chosen by its combo text ("QQ", "电话", "邮箱"):
// digits only, digits and dashes, an "@" after the first character. True with the way's form
// name ("qq", "mobile", "email"); false with the text id of the complaint (867, 1145, 1149).
bool ValidateContact(const std::wstring& value, std::wstring& type, unsigned& failureText);

// The urlencoded body: "info[phonetype]=...&...&info[cnt_value]=...", every value in UTF-8
// and percent-encoded, spaces kept.
std::string BuildFeedbackBody(const FeedbackRecord& record);

// The feedback interface below the web site's address ([config] VexaWebsite).
std::wstring FeedbackAddress();

// Posts the body; true only for a complete answer with status 200 and a non-empty body.
bool HttpPostForm(const std::wstring& address, const std::string& body, std::string& reply);

}  // namespace vexa::shell

class CSuggestionFeedbackDlg : public CSkinDialog {
  public:
    static constexpr UINT kPhoneTypeEditId = 1314;
    static constexpr UINT kFreeTextEditId = 1316;
    static constexpr UINT kContactEditId = 1319;
    static constexpr int kContactWays = 3;

    explicit CSuggestionFeedbackDlg(CWnd* parent = nullptr);

    // The phone's type and firmware when one is connected; the default asks the session.
    std::function<bool(std::wstring& type, std::wstring& firmware)> m_readPhone;

    CEdit& PhoneTypeEdit() { return m_phoneTypeEdit; }
    CEdit& FreeTextEdit() { return m_freeTextEdit; }
    CEdit& ContactEdit() { return m_contactEdit; }
    // Chooses the way of contact as the drop-down list does.
    void SelectContactWay(int index);

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    LRESULT OnSubmit(IPlugin*, int, int);
    LRESULT OnContactWayClick(IPlugin* node, int, int);
    bool CreateHostedEdit(CEdit& edit, DWORD style, UINT id, const wchar_t* host);
    vexa::shell::FeedbackRecord CollectRecord(const std::wstring& contactType,
                                              const std::wstring& contactValue);

    static const PluginEventEntry<CSuggestionFeedbackDlg> kEvents[];

    CEdit m_phoneTypeEdit;
    CEdit m_freeTextEdit;
    CEdit m_contactEdit;
    std::wstring m_strFirmwareVersion;
    int m_nContactWay = 0;
};
