// The MMS composer: recipients, subject and up to 10 slides, each with an optional picture,
// sound and text shown for a set time. From it the user previews the message, saves it as a
// draft (the opener stores it), saves its attachments or sends it; after a send it tells the
// opener whom the message reached. The recipient field is the one of the SMS edit dialog,
// with completion from the phone's contacts.
//
// Pictures are prepared (made at most 640 x 480) and sounds copied into a private work
// folder of this user, created exclusively under fresh names; the files stay there while the
// program runs, since the opener still encodes the message after the composer has closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/messages/message_addr_ctrl.h"
#include "app/messages/mms_sending.h"
#include "app/ui/image_player.h"
#include "app/ui/mms_text_edit.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"
#include "platform/ui/tray_icon.h"

class MediaMsg;
struct MmsSlide;

namespace vexa::messages::edit_skin {
inline constexpr wchar_t kLayout[] = L"Mms_edit_dialog";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kRecipientHost[] = L"contact_number_edit";
inline constexpr wchar_t kSubjectHost[] = L"mms_theme_edit";
inline constexpr wchar_t kTextHost[] = L"mms_text_area";
inline constexpr wchar_t kPictureHost[] = L"MMS_image_area";
inline constexpr wchar_t kChooseContact[] = L"choose_contact_button";
inline constexpr wchar_t kBusinessCard[] = L"add_businesscard_button";
inline constexpr wchar_t kAddPicture[] = L"add_picture_button";
inline constexpr wchar_t kAddMusic[] = L"add_music_button";
inline constexpr wchar_t kAddText[] = L"add_characters_button";
inline constexpr wchar_t kAddPage[] = L"add_page_button";
inline constexpr wchar_t kPageTime[] = L"page_time_button";
inline constexpr wchar_t kPreview[] = L"preview_button";
inline constexpr wchar_t kSave[] = L"save_button";
inline constexpr wchar_t kPrev[] = L"prev_page_button";
inline constexpr wchar_t kNext[] = L"next_page_button";
inline constexpr wchar_t kDeletePage[] = L"delete_current_page";
inline constexpr wchar_t kDeleteImage[] = L"delete_image";
inline constexpr wchar_t kDeleteAudio[] = L"delete_audio";
inline constexpr wchar_t kSaveSource[] = L"save_source_btn";
inline constexpr wchar_t kSend[] = L"send_mms_button";
inline constexpr wchar_t kSim1Send[] = L"sim1_send_mms_button";
inline constexpr wchar_t kSim2Send[] = L"sim2_send_mms_button";
inline constexpr wchar_t kSendStyle[] = L"Quikely_send_mms_style_btn";
inline constexpr wchar_t kPageNumber[] = L"page_number";
inline constexpr wchar_t kSoundMark[] = L"mms_musicPic_area";
}  // namespace vexa::messages::edit_skin

// What a command hands to CMmsEditDlg::ApplyMediaItem.
struct MmsMediaItem {
    enum Kind { kSound = 2, kPicture = 3, kText = 4 };
    int kind = kText;
    int slide = 0;
    std::wstring value;  // a path, or the text
};

class CMmsEditDlg : public CSkinDialog {
  public:
    static constexpr int kSavedResult = 20;
    static constexpr int kSentResult = 10;
    static constexpr int kMaxSlides = 10;
    static constexpr int kMaxSubjectLength = 40;
    static constexpr std::int64_t kMaxEncodedBytes = 307200;
    static constexpr int kMaxPictureWidth = 640;
    static constexpr int kMaxPictureHeight = 480;
    static constexpr int kNewSlideMs = 5000;
    static constexpr UINT kRecipientId = 10003;
    static constexpr UINT kSubjectId = 10004;
    static constexpr UINT kTextBoxId = 10005;
    static constexpr UINT kPictureId = 10006;
    static constexpr UINT kCtrlEnterCommand = 9014;
    static constexpr UINT kEnterCommand = 9015;

    explicit CMmsEditDlg(CWnd* parent = nullptr);
    ~CMmsEditDlg() override;

    // Edit and forward: the composer works on a copy of the message, read back from its
    // encoded form. False when the copy cannot be made.
    bool LoadMessageCopy(MediaMsg* message);
    // Sends the message again behind a wait dialog without showing the composer; the composer
    // takes the message over. True when the phone sent it.
    bool Resend(MediaMsg* message);

    // The message under composition (owned); TakeMessage hands it to the caller, who frees it
    // with MMS_FreeMediaMsg.
    MediaMsg* GetMessage() const { return m_pMessage; }
    MediaMsg* TakeMessage();
    // After Save: the recipients for the opener.
    const std::vector<std::wstring>& Recipients() const { return m_recipients; }
    // After a send: whom the message reached.
    const vexa::messages::MmsSendOutcome& SendOutcome() const { return m_sendOutcome; }
    // The size of the message encoded, measured in memory; -1 when it cannot be encoded.
    static std::int64_t EncodedSize(MediaMsg* message);

    // Commands, as the buttons run them.
    void AddSlide();
    void SetSendKeyMode(bool ctrlEnter);
    bool PrepareMessage();
    bool PreparePicture(const std::wstring& source, std::wstring& prepared);
    void ApplyMediaItem(const MmsMediaItem& item, MmsSlide* slide);
    void Send();

    int m_nEdit = 0;
    int m_nForward = 0;
    // The pause after each send to one of several recipients.
    std::atomic<int> m_nSendPauseMs{1000};

    // State the tests read.
    int CurrentIndex() const { return m_nCurrent; }
    int SendMode() const { return m_nSendMode; }
    bool CtrlEnterSends() const { return m_bCtrlEnterSends; }
    bool EditButtonsEnabled() const { return m_bButtonsEnabled; }
    CMessageAddrCtrl& RecipientEdit() { return m_recipientEdit; }
    CEdit& SubjectEdit() { return m_subjectEdit; }
    CMmsTextEdit& TextBox() { return m_textBox; }
    CImagePlayer& PictureView() { return m_pictureView; }

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

  private:
    static const PluginEventEntry<CMmsEditDlg> kEvents[];

    LRESULT OnChooseContacts(IPlugin*, int, int);
    LRESULT OnBusinessCard(IPlugin*, int, int);
    LRESULT OnAddPicture(IPlugin*, int, int);
    LRESULT OnAddMusic(IPlugin*, int, int);
    LRESULT OnAddText(IPlugin*, int, int);
    LRESULT OnAddPage(IPlugin*, int, int);
    LRESULT OnPageTime(IPlugin*, int, int);
    LRESULT OnPreview(IPlugin*, int, int);
    LRESULT OnSave(IPlugin*, int, int);
    LRESULT OnPrev(IPlugin*, int, int);
    LRESULT OnNext(IPlugin*, int, int);
    LRESULT OnDeletePage(IPlugin*, int, int);
    LRESULT OnDeleteImage(IPlugin*, int, int);
    LRESULT OnDeleteAudio(IPlugin*, int, int);
    LRESULT OnSaveSource(IPlugin*, int, int);
    LRESULT OnSendPlain(IPlugin*, int, int);
    LRESULT OnSendSim1(IPlugin*, int, int);
    LRESULT OnSendSim2(IPlugin*, int, int);
    LRESULT OnSendStyle(IPlugin*, int, int);

    void SetupSendButtons();
    void DisableEditButtons();
    void EnableEditButtons();
    void LoadExisting();
    void ShowSlide(int index);
    void ShowPageLabel(int number, int count);
    void StoreCurrentText();
    void EmptyComposer();
    MmsSlide* CurrentSlide() const;
    // A fresh "stretch_%04d.<ext>" in the work folder, created exclusively (open for
    // writing); the extension is the source's when none is given.
    struct WorkCopy;
    std::optional<WorkCopy> MakeTempCopy(const std::wstring& extension, const std::wstring& source);
    bool CopyIntoWork(const std::wstring& source, const std::wstring& extension,
                      std::wstring& copy);
    bool CheckMessageSize();
    // The recipient field's numbers; false (and a message) when one is no number.
    bool ReadRecipients(std::vector<std::wstring>& recipients, bool forSend);
    void SendToOne(const std::wstring& number);
    void SendToMany(const std::vector<std::wstring>& numbers);
    void ShowMenu(IPlugin* anchor);

    CWnd* m_pParent = nullptr;
    MediaMsg* m_pMessage = nullptr;
    int m_nCurrent = -1;
    int m_nSendMode = 1;
    int m_nSimMask = 0;
    bool m_bDualSim = false;
    bool m_bNoSim = false;
    bool m_bCtrlEnterSends = true;
    bool m_bEnterSends = false;
    bool m_bButtonsEnabled = false;
    std::vector<std::wstring> m_recipients;
    std::wstring m_failedRecipients;
    vexa::messages::MmsSendOutcome m_sendOutcome;
    // The recipient candidates are this composer's to free.
    bool m_bBuiltCandidates = false;
    std::vector<std::wstring> m_preparedPictures;
    std::string m_textRegion;
    std::string m_pictureRegion;
    std::vector<MenuCommand> m_sendKeyMenu;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pPageNumber = nullptr;
    IPlugin* m_pSoundMark = nullptr;
    CMessageAddrCtrl m_recipientEdit;
    CEdit m_subjectEdit;
    CMmsTextEdit m_textBox;
    CImagePlayer m_pictureView;
};
