// The compose box of the Messages area: a skinned child window with a multi-line editor, a
// counter of the characters left and the messages the text takes, buttons to insert an
// emoticon or contacts, to save the text as drafts and to send it (one send button on a
// single-SIM phone, one per SIM card on a dual-SIM phone), and a menu choosing whether Enter
// or Ctrl+Enter sends. The messages page hosts it under the one-conversation view with one
// recipient; the SMS edit dialog hosts it with the recipients of its field.
//
// It does not know its host: it talks to its parent only through the messages below, and to
// the page through g_messagePage.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tool_tip_wnd.h"
#include "platform/ui/tray_icon.h"

namespace vexa {
class TShortMsgSystem;
}  // namespace vexa

namespace vexa::messages::quick_reply_skin {
inline constexpr wchar_t kLayout[] = L"edit_and_send_msg_wnd";
inline constexpr wchar_t kEditorHost[] = L"message_eidt_hwndobj";
inline constexpr wchar_t kCounter[] = L"show_remaind_characters_stc";
inline constexpr wchar_t kInsertExpression[] = L"insert_expression_btn";
inline constexpr wchar_t kInsertContact[] = L"insert_contact_btn";
inline constexpr wchar_t kSave[] = L"save_shotmsg_btn";
inline constexpr wchar_t kSend[] = L"send_shotmsg_btn";
inline constexpr wchar_t kSendMode[] = L"send_shotmsg_styles_icon_btn";
inline constexpr wchar_t kSingleSimLayout[] = L"single_sim_send_shotmsg_layout";
inline constexpr wchar_t kDualSimLayout[] = L"double_sim_send_shotmsg_layout";
inline constexpr wchar_t kSim1Send[] = L"sim_1_send";
inline constexpr wchar_t kSim2Send[] = L"sim_2_send";
}  // namespace vexa::messages::quick_reply_skin

// What the compose box reports to its parent with kOutcome.
struct QuickReplyOutcome {
    // 1 saved as draft(s), 0 sent, -1 nothing to report (also a send that failed).
    int state = -1;
    std::int64_t draftId = 0;  // written by the SMS edit dialog
    std::wstring number;       // the recipient of the last one-recipient send
    int sentCount = 0;         // messages sent by the last send
};

// A contact row chosen for insertion.
struct SelectedRecipient {
    std::wstring name;
    std::wstring number;
};

// "name<number>;" for each chosen row, from the last chosen to the first.
std::wstring ContactInsertText(const std::vector<SelectedRecipient>& rows);
// The format with each "%d" and "%s" replaced, in order, by the values.
std::wstring FillFormat(std::wstring format, const std::vector<std::wstring>& values);

class CQuickReplyWnd : public CSkinWnd {
  public:
    // Messages to the parent (WM_USER + n).
    static constexpr UINT kOutcome = WM_USER + 105;            // 1129, sent, wParam &outcome
    static constexpr UINT kCollectRecipients = WM_USER + 106;  // 1130, sent
    static constexpr UINT kSendStarting = WM_USER + 107;       // 1131, sent
    static constexpr UINT kOperationRefused = WM_USER + 119;   // 1143, posted
    static constexpr UINT kSendFinished = WM_USER + 120;       // 1144, posted
    // To itself: the maximum-length notice.
    static constexpr UINT kShowLimitNotice = WM_USER + 140;
    static constexpr UINT kEditorId = 5678;
    static constexpr UINT kCtrlEnterSendsCommand = 9014;
    static constexpr UINT kEnterSendsCommand = 9015;
    static constexpr WPARAM kExpressionTipClick = 9301;
    static constexpr WPARAM kContactTipClick = 9302;

    // Chooses contacts for insertion; nullopt when the user cancelled.
    using ContactChooser = std::function<std::optional<std::vector<SelectedRecipient>>()>;

    CQuickReplyWnd();
    ~CQuickReplyWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void SetSingleRecipient(const std::wstring& number);
    void UpdateSimButtons();
    void EnableInput(bool enabled);
    void ApplyDialogStyles();
    bool Send();
    std::wstring GetText() const;
    void SetText(const std::wstring& text);

    // Tests and the host: the pause before each message of a several-recipient send or save.
    void SetRecipientPauseMs(int ms) { recipientPauseMs_ = ms; }
    // The contacts button opens the choose-contacts dialog unless the host supplies another
    // chooser (tests do).
    void SetContactChooser(ContactChooser chooser) { contactChooser_ = std::move(chooser); }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Skin events (public for the event table and tests).
    LRESULT OnSaveClicked(IPlugin*, int, int);
    LRESULT OnSendClicked(IPlugin*, int, int);
    LRESULT OnSim1SendClicked(IPlugin*, int, int);
    LRESULT OnSim2SendClicked(IPlugin*, int, int);
    LRESULT OnSendModeButtonClicked(IPlugin* node, int, int);
    LRESULT OnInsertExpression(IPlugin* node, int, int);
    LRESULT OnInsertContact(IPlugin* node, int, int);
    LRESULT OnExpressionLeave(IPlugin*, int, int);
    LRESULT OnContactLeave(IPlugin*, int, int);

    CSearchEdit editor;
    std::wstring text;
    vexa::TShortMsgSystem* shortMsgSystem = nullptr;
    std::wstring recipientNumber;
    bool useRecipientNumber = false;
    int recipientNumberCount = 1;
    std::vector<std::wstring> recipientList;
    bool useRecipientList = false;
    QuickReplyOutcome outcome;
    int simChoice = 1;
    std::wstring failedNumbers;
    int editMode = 0;
    std::uint64_t draftId = 0;
    bool firstDraftUpdate = true;
    bool limitNoticeShown = false;
    bool dualSim = false;
    bool noSim = false;
    bool ctrlEnterSends = true;
    bool enterSends = false;
    bool reportRefusedOperation = false;
    IPlugin* dialogRootNode = nullptr;
    IPlugin* rootNode = nullptr;
    IPlugin* counterNode = nullptr;
    std::vector<MenuCommand> sendModeMenu;

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CQuickReplyWnd> kEvents[];

    bool AttachLayout();
    bool TakeShortMsgSystem();
    bool CreateEditor();
    void CreateTips();
    LRESULT ShowLimitNotice(WPARAM, LPARAM);
    void SendByButton(int choice);
    bool ValidateRecipients();
    bool OneRecipient() const;
    std::vector<std::wstring> Recipients() const;
    void SendToOne();
    void SendToMany();
    void SaveDraft(const std::wstring& number);
    void SaveDrafts();
    bool StoreDraft(const std::wstring& number);
    bool StoreDraftOnce(const std::wstring& number);
    void SendToParent(UINT message, WPARAM wParam = 0);
    void PostToParent(UINT message);
    void ReportRefused();
    IPlugin* Node(const wchar_t* name) const;

    LRESULT OnTextChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    CToolTipWnd expressionTip_;
    CToolTipWnd contactTip_;
    int recipientPauseMs_ = 1000;
    ContactChooser contactChooser_;
};
