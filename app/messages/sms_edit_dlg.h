// The SMS edit dialog: a recipient field with a button that opens the choose-contacts dialog,
// above the compose box. The messages page opens it to write a new message (mode 0), to
// forward one (mode 1) and to edit a draft (mode 2); the contacts page and the call log open
// it in mode 0 with recipients ready. It feeds the field's recipients to the compose box when
// that sends or saves, and tells the window that opened it what was saved or sent (1140).
#pragma once

#include <cstdint>
#include <string>

#include "app/messages/message_addr_ctrl.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/ui/skinned_window.h"

namespace vexa::messages::sms_edit_skin {
inline constexpr wchar_t kLayout[] = L"Sms_edit_dialog";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kChooseContacts[] = L"choose_contact_button";
inline constexpr wchar_t kRecipientHost[] = L"contact_number_edit";
inline constexpr wchar_t kComposeHost[] = L"SMS_edit_area";
}  // namespace vexa::messages::sms_edit_skin

class CSmsEditDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 116;
    // To the opener, sent: wParam the compose box's QuickReplyOutcome (the box keeps it),
    // lParam the mode.
    static constexpr UINT kMessageSaved = WM_USER + 116;  // 1140
    static constexpr UINT kHiddenButtonId = 1213;
    static constexpr UINT kRecipientEditId = 10001;
    static constexpr UINT kComposeBoxId = 10002;
    static constexpr int kModeNew = 0;
    static constexpr int kModeForward = 1;
    static constexpr int kModeEdit = 2;

    explicit CSmsEditDlg(CWnd* parent);
    CSmsEditDlg(CWnd* parent, int mode);
    // Frees the recipient candidates the dialog built.
    ~CSmsEditDlg() override;

    std::wstring recipientsText;
    std::wstring messageText;
    int editMode = kModeNew;
    CWnd* ownerWnd = nullptr;
    std::uint64_t draftId = 0;

    CMessageAddrCtrl recipientEdit;
    CQuickReplyWnd quickReply;

    // Appends the chosen contacts to the field (the last chosen first), after a ";" that the
    // field's text lacks; also when nothing was chosen. The caret goes to the end.
    void AppendChosen(const std::vector<SelectedRecipient>* chosen);

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CSmsEditDlg> kEvents[];

    bool CreateControls();
    LRESULT OnChooseContacts(IPlugin*, int, int);
    LRESULT OnCollectRecipients(WPARAM, LPARAM);
    LRESULT OnMessageSaved(WPARAM wParam, LPARAM);
    LRESULT OnOperationRefused(WPARAM, LPARAM);
    LRESULT OnSendStarted(WPARAM, LPARAM);

    IPlugin* root_ = nullptr;
    CWnd hiddenButton_;
};
