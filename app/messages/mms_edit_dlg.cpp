/*
 * Lets the user build a multimedia message slide by slide, then sends it or hands it back for
 * saving. The dialog owns one message, and m_nCurrent is the slide on screen; typed text reaches
 * that slide only through StoreCurrentText, so it must run before another slide is shown or the
 * message is used. Chosen files are copied or converted into a private work folder. PrepareMessage
 * tidies and checks the message before preview, save and send. Sending closes the composer and
 * works on a second thread behind a wait or progress dialog.
 */
#include "app/messages/mms_edit_dlg.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "app/messages/message_text_helpers.h"
#include "app/messages/mms_attachments.h"
#include "app/messages/mms_contact_chooser.h"
#include "app/messages/mms_file_choosers.h"
#include "app/messages/mms_preview_dlg.h"
#include "app/messages/mms_sending.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/messages/recipient_candidates.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/mms_page_time_set_dlg.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/mirel/mirel.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "platform/base/work_folder.h"
#include "platform/ui/key_state.h"
#include "platform/ui/qt_text.h"

namespace skin = vexa::messages::edit_skin;
using vexa::platform::UniqueFd;

namespace {

constexpr UINT kTemplateId = 117;
constexpr UINT kTipTitle = 330;
constexpr UINT kSaveFailedTitle = 141;
constexpr UINT kSaveFailed = 141;
constexpr UINT kMaxPages = 366;
constexpr UINT kFirstPage = 367;
constexpr UINT kLastPage = 368;
constexpr UINT kBadPicture = 369;
constexpr UINT kEmptyMessage = 370;
constexpr UINT kSubjectTooLong = 371;
constexpr UINT kTooLarge = 372;
constexpr UINT kNoPicture = 373;
constexpr UINT kNoSound = 374;
constexpr UINT kCtrlEnterText = 615;
constexpr UINT kEnterText = 616;
constexpr UINT kBadRecipient = 643;
constexpr UINT kEditCaption = 1009;
constexpr UINT kNoRecipient = 1010;
constexpr UINT kSendCaption = 1011;
constexpr UINT kSendingTip = 1012;
constexpr UINT kSentOk = 1013;
constexpr UINT kSendFailedText = 1014;
constexpr UINT kSendTitle = 1015;
constexpr UINT kSomeCancelled = 1016;
constexpr UINT kAllSent = 1017;
constexpr UINT kSomeFailed = 1018;
constexpr UINT kSendingCount = 1019;
constexpr UINT kResendTip = 1020;
constexpr UINT kResendCaption = 294;
constexpr UINT kSendFailed = 407;
constexpr wchar_t kNoSimText[] = L"无法发送，请插入SIM卡";

constexpr int kSaveSourceEvent = 284;
constexpr int kCtrlModeEvent = 270;
constexpr int kEnterModeEvent = 269;
constexpr int kSaveEvent = 273;
constexpr int kSendKeyEvent = 268;
constexpr int kSendEvent = 272;
constexpr int kChooseContactsEvent = 264;
// Highest number of a work file, the largest that fits the four digits of the names MakeTempCopy
// forms.
constexpr int kMaxWorkCopies = 9999;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);

std::wstring Str(UINT id) {
    return LoadResString(id);
}

std::wstring Number(long long value) {
    return std::to_wstring(value);
}

// A title id of 0 gives an empty title.
void Tell(CWnd* owner, UINT textId, UINT titleId = kTipTitle, UINT icon = 0) {
    ShowMessageBox(titleId ? Str(titleId).c_str() : L"", Str(textId).c_str(), MB_OK | icon, owner,
                   -1);
}

// The session's MMS system, or null.
vexa::TMediaMsgSystem* SessionMms() {
    // Looked up anew on each call, since the bridge or the session can be missing. SendToMany
    // passes this function on instead of a fixed system.
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetMediaMsgSystem() : nullptr;
}

bool SessionConnected() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected();
}

// "Photo.JPG" gives "jpg". Just the file name is searched, so a dot in a folder name does not
// count; a name without a dot gives the empty text.
std::wstring LowerExtension(const std::wstring& path) {
    const std::wstring name = vexa::messages::FileNameOfPath(path);
    const std::size_t dot = name.find_last_of(L'.');
    std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension;
}

// The private folder of this program's prepared pictures and sounds: made on first use,
// removed with everything in it when the program ends.
const vexa::platform::WorkFolder* ComposerWorkFolder() {
    static std::mutex lock;
    static std::optional<vexa::platform::WorkFolder> folder;
    // The folder is shared by all composers of the program, and the lock keeps two threads from
    // making it at once.
    std::lock_guard<std::mutex> guard(lock);
    // A folder removed under the program (its link count drops to 0) is made anew.
    struct stat info {};
    if (!folder || ::fstat(folder->fd(), &info) != 0 || info.st_nlink == 0) {
        folder = vexa::platform::PrivateWorkFolder("mms-compose");
    }
    // Null when no folder could be made. The pointer leads to the shared object, which a later
    // call may fill with a new folder, so callers ask again instead of keeping it.
    return folder ? &*folder : nullptr;
}

// Writes into a file the caller has opened. After a failure part of the data may be in it, so
// callers then remove the file.
bool CopyFileInto(const std::wstring& source, int to) {
    UniqueFd from(::open(vexa::text::WideToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) {
        return false;
    }
    return vexa::platform::CopyAllBytes(from.get(), to);
}

}  // namespace

// A work file that was just created and is still open: the full path goes into the slide, the bare
// name serves to remove the file from the work folder, and the content is written through the
// descriptor.
struct CMmsEditDlg::WorkCopy {
    std::wstring path;
    std::string name;
    UniqueFd fd;
};

// Ties the layout's nodes to their click handlers; the close and cancel nodes share one. The row
// of nulls marks the end and must stay last.
const PluginEventEntry<CMmsEditDlg> CMmsEditDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CMmsEditDlg::CancelNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CMmsEditDlg::CancelNode},
    {skin::kChooseContact, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnChooseContacts},
    {skin::kBusinessCard, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnBusinessCard},
    {skin::kAddPicture, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnAddPicture},
    {skin::kAddMusic, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnAddMusic},
    {skin::kAddText, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnAddText},
    {skin::kAddPage, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnAddPage},
    {skin::kPageTime, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnPageTime},
    {skin::kPreview, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnPreview},
    {skin::kSave, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSave},
    {skin::kPrev, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnPrev},
    {skin::kNext, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnNext},
    {skin::kDeletePage, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnDeletePage},
    {skin::kDeleteImage, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnDeleteImage},
    {skin::kDeleteAudio, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnDeleteAudio},
    {skin::kSaveSource, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSaveSource},
    {skin::kSend, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSendPlain},
    {skin::kSim1Send, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSendSim1},
    {skin::kSim2Send, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSendSim2},
    {skin::kSendStyle, PLUGIN_EVENT_CLICK, &CMmsEditDlg::OnSendStyle},
    {nullptr, 0, nullptr},
};

CMmsEditDlg::CMmsEditDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent), m_pParent(parent) {}

CMmsEditDlg::~CMmsEditDlg() {
    // Null after TakeMessage, so a message that was handed over is not freed here.
    MMS_FreeMediaMsg(m_pMessage);
    // The candidate list is shared through a global. Just the dialog that built it frees it, so
    // one opened while the list already existed leaves it alone.
    if (m_bBuiltCandidates) {
        FreeRecipientCandidates();
    }
}

// Ownership goes to the caller, and the composer has no message afterwards.
MediaMsg* CMmsEditDlg::TakeMessage() {
    MediaMsg* message = m_pMessage;
    m_pMessage = nullptr;
    return message;
}

LRESULT CMmsEditDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMmsEditDlg>(*this, kEvents, node, args);
}

// ---------------------------------------------------------------------------------------
// The message copy

bool CMmsEditDlg::LoadMessageCopy(MediaMsg* message) {
    if (!message) {
        return false;
    }
    // A fresh private folder: "mms.mms" cannot exist there before, and goes with the folder
    // whatever happens.
    std::optional<vexa::platform::WorkFolder> folder =
        vexa::platform::PrivateWorkFolder("mms-copy");
    if (!folder) {
        return false;
    }
    // The copy is made by saving the message and loading the file into a new one, so the two share
    // no slides and the caller's message stays untouched by the editing.
    const std::wstring path = vexa::text::Utf8ToWide(folder->path() + "/mms.mms");
    MediaMsg* copy = MMS_NewMediaMsg();
    if (!copy || !message->SaveToFile(path.c_str()) || !copy->LoadFromFile(path.c_str())) {
        MMS_FreeMediaMsg(copy);
        return false;
    }
    // The former message is given up only after the copy is complete; a failure above leaves the
    // composer as it was.
    MMS_FreeMediaMsg(m_pMessage);
    m_pMessage = copy;
    return true;
}

std::int64_t CMmsEditDlg::EncodedSize(MediaMsg* message) {
    if (!message) {
        return -1;
    }
    // The message can be saved only to a path, so it goes to a file in memory that is reached
    // through its descriptor: descriptor 7 has the path "/proc/self/fd/7". The size of that file
    // is the encoded size, and nothing lands on the disk.
    UniqueFd memory(::memfd_create("mms-size", MFD_CLOEXEC));
    if (!memory.valid()) {
        return -1;
    }
    const std::wstring path = L"/proc/self/fd/" + std::to_wstring(memory.get());
    struct stat info {};
    if (!message->SaveToFile(path.c_str()) || ::fstat(memory.get(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info.st_size);
}

// ---------------------------------------------------------------------------------------
// Initialisation and the buttons

BOOL CMmsEditDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    // Without its layout the dialog gets no controls and no message.
    if (!m_pRoot) {
        return TRUE;
    }
    constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
    if (m_recipientEdit.Create(kVisibleChild | ES_MULTILINE | WS_VSCROLL, RECT{}, this,
                               kRecipientId)) {
        FindNode(skin::kRecipientHost)->AttachWindow(m_recipientEdit.GetSafeHwnd());
        ApplySkinFont(m_recipientEdit);
    }
    if (m_subjectEdit.Create(kVisibleChild | ES_AUTOHSCROLL, RECT{}, this, kSubjectId)) {
        FindNode(skin::kSubjectHost)->AttachWindow(m_subjectEdit.GetSafeHwnd());
        ApplySkinFont(m_subjectEdit);
    }
    // Unlike the other fields this one starts hidden. It appears with the first slide that has
    // text, with a loaded message, or when the user asks to add text or a business card.
    if (m_textBox.Create(WS_CHILD | ES_MULTILINE | WS_VSCROLL, RECT{}, this, kTextBoxId)) {
        FindNode(skin::kTextHost)->AttachWindow(m_textBox.GetSafeHwnd());
        m_textBox.ShowWindow(SW_HIDE);
    }
    m_pictureView.m_clrBackground = kWhite;
    if (m_pictureView.Create(L"", L"", kVisibleChild, RECT{}, this, kPictureId)) {
        FindNode(skin::kPictureHost)->AttachWindow(m_pictureView.GetSafeHwnd());
    }
    m_pPageNumber = FindNode(skin::kPageNumber);
    m_pSoundMark = FindNode(skin::kSoundMark);
    Plugin_SetVisible(m_pSoundMark, 0);
    m_sendKeyMenu = {{kCtrlEnterCommand, Str(kCtrlEnterText), true},
                     {kEnterCommand, Str(kEnterText), false}};

    // Has to come before LoadExisting, because EnableEditButtons uses the SIM mask read here.
    SetupSendButtons();
    // The editing buttons stay off until there is a slide to edit: AddSlide or LoadExisting turns
    // them on.
    DisableEditButtons();
    if (m_nEdit || m_nForward) {
        // For an edit or a forward, RunMmsComposer has put the copy in place before the dialog
        // starts.
        if (m_pMessage) {
            LoadExisting();
        }
        // A forwarded message goes to new recipients, so the ones LoadExisting has just filled in
        // are removed again.
        if (m_nForward) {
            m_recipientEdit.SetWindowText(L"");
        }
    } else if (!m_pMessage) {
        m_pMessage = MMS_NewMediaMsg();
    }
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    // A list that is already there is used as it is. The mark tells the destructor whether this
    // dialog has to free it.
    if (!g_recipientCandidates) {
        BuildRecipientCandidates();
        m_bBuiltCandidates = true;
    }
    AttachShadow();
    return TRUE;
}

void CMmsEditDlg::SetupSendButtons() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    // 1 stands for the first SIM, 2 for the second and 3 for both, as the checks below read it.
    // Without a session the mask is 0, which counts as no SIM, and Send refuses to send.
    m_nSimMask = info ? info->GetSimMask() : 0;
    if (m_nSimMask == 0) {
        FindNode(skin::kSend)->SetDisabled(1);
        m_bNoSim = true;
    }
    // These values stand when no device information is there, so the send buttons are not hidden
    // for that reason alone.
    int major = 2;
    int minor = 0;
    if (info) {
        info->GetServiceVersion(&major, &minor);
    }
    // With a service of major version 1 or lower all send buttons are hidden.
    if (major <= 1) {
        for (const wchar_t* name :
             {skin::kSim1Send, skin::kSim2Send, skin::kSend, skin::kSendStyle}) {
            Plugin_SetVisible(FindNode(name), 0);
        }
        return;
    }
    // With two SIM slots and at least one card, a button for each SIM takes the place of the
    // single send button and its key menu.
    m_bDualSim = info && info->IsDualSim() && m_nSimMask != 0;
    Plugin_SetVisible(FindNode(skin::kSim1Send), m_bDualSim ? 1 : 0);
    Plugin_SetVisible(FindNode(skin::kSim2Send), m_bDualSim ? 1 : 0);
    Plugin_SetVisible(FindNode(skin::kSend), m_bDualSim ? 0 : 1);
    Plugin_SetVisible(FindNode(skin::kSendStyle), m_bDualSim ? 0 : 1);
    if (m_bDualSim) {
        // A slot without a card keeps its button but cannot be clicked: mask 2 disables the first
        // and enables the second.
        FindNode(skin::kSim1Send)->SetDisabled(m_nSimMask == 1 || m_nSimMask == 3 ? 0 : 1);
        FindNode(skin::kSim2Send)->SetDisabled(m_nSimMask == 2 || m_nSimMask == 3 ? 0 : 1);
    }
}

namespace {
// Buttons that make sense only with a slide. Adding a page, choosing contacts, cancel and close
// are not among them, so an empty composer can still be filled or left.
const wchar_t* const kEditButtons[] = {
    skin::kBusinessCard, skin::kAddPicture,  skin::kAddMusic,   skin::kAddText, skin::kPageTime,
    skin::kPreview,      skin::kSave,        skin::kPrev,       skin::kNext,    skin::kDeletePage,
    skin::kDeleteImage,  skin::kDeleteAudio, skin::kSaveSource, skin::kSend,    skin::kSim1Send,
    skin::kSim2Send,     skin::kSendStyle};
}  // namespace

void CMmsEditDlg::DisableEditButtons() {
    for (const wchar_t* name : kEditButtons) {
        if (IPlugin* node = FindNode(name)) {
            node->SetDisabled(1);
        }
    }
}

void CMmsEditDlg::EnableEditButtons() {
    for (const wchar_t* name : kEditButtons) {
        if (IPlugin* node = FindNode(name)) {
            node->SetDisabled(0);
        }
    }
    // The loop has enabled the send buttons too, so they are set again by the SIM mask. These
    // lines must follow the loop.
    FindNode(skin::kSend)->SetDisabled(m_nSimMask != 0 ? 0 : 1);
    FindNode(skin::kSim1Send)->SetDisabled(m_nSimMask == 1 || m_nSimMask == 3 ? 0 : 1);
    FindNode(skin::kSim2Send)->SetDisabled(m_nSimMask == 2 || m_nSimMask == 3 ? 0 : 1);
}

void CMmsEditDlg::LoadExisting() {
    EnableEditButtons();
    // Tells AddSlide that the buttons are on already.
    m_bButtonsEnabled = true;
    m_textBox.ShowWindow(SW_SHOW);
    m_nCurrent = 0;
    const std::wstring subject = m_pMessage->GetSubject();
    if (!subject.empty()) {
        m_subjectEdit.SetWindowText(subject.c_str());
    }
    const std::wstring to = m_pMessage->GetTo();
    if (!to.empty()) {
        // The semicolon closes the last number in the field: "123" becomes "123;".
        m_recipientEdit.SetWindowText((to + L";").c_str());
    }
    ShowPageLabel(1, m_pMessage->GetSlideCount());
    m_pRoot->SetText(Str(kEditCaption).c_str());
    ShowSlide(0);
}

void CMmsEditDlg::ShowPageLabel(int number, int count) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d/%d", number, count);
    if (m_pPageNumber) {
        m_pPageNumber->SetText(text);
    }
}

MmsSlide* CMmsEditDlg::CurrentSlide() const {
    // Null without a message and while m_nCurrent is -1, the state of a composer without slides.
    return m_pMessage && m_nCurrent >= 0 ? m_pMessage->GetSlide(m_nCurrent) : nullptr;
}

void CMmsEditDlg::ShowSlide(int index) {
    // The text typed for the slide being left is not saved here and is overwritten at the end, so
    // callers that leave a slide run StoreCurrentText first. Indexes count from 0 and the label
    // from 1: index 2 of five slides shows as "3/5".
    m_nCurrent = index;
    MmsSlide* slide = CurrentSlide();
    ShowPageLabel(index + 1, m_pMessage ? m_pMessage->GetSlideCount() : 0);
    Plugin_SetVisible(m_pSoundMark, slide && !slide->soundPath.empty() ? 1 : 0);
    if (slide && !slide->picturePath.empty()) {
        m_pictureView.LoadFile(slide->picturePath);
    } else {
        m_pictureView.Clear();
    }
    m_pictureView.Invalidate();
    const std::wstring text = slide ? slide->text : L"";
    // The text box is shown for a slide with text but not hidden for one without, so a box the
    // user has opened stays open.
    if (!text.empty()) {
        m_textBox.ShowWindow(SW_SHOW);
    }
    m_textBox.SetWindowText(text.c_str());
}

void CMmsEditDlg::StoreCurrentText() {
    // Goes through ApplyMediaItem because that also sets the text kind and the two regions of the
    // slide. Without a current slide nothing is stored.
    if (MmsSlide* slide = CurrentSlide()) {
        ApplyMediaItem({MmsMediaItem::kText, m_nCurrent, m_textBox.GetWindowText()}, slide);
    }
}

void CMmsEditDlg::EmptyComposer() {
    // Puts the dialog into its state without slides: label "0/0", index -1, buttons off. The
    // message object, the subject and the recipients stay, so adding a page starts over from here.
    DisableEditButtons();
    // Cleared along with the buttons, or the next AddSlide would take them for enabled.
    m_bButtonsEnabled = false;
    ShowPageLabel(0, 0);
    m_nCurrent = -1;
    m_pictureView.Clear();
    m_pictureView.ShowWindow(SW_HIDE);
    m_textBox.SetWindowText(L"");
    m_textBox.ShowWindow(SW_HIDE);
    Plugin_SetVisible(m_pSoundMark, 0);
}

// ---------------------------------------------------------------------------------------
// Slides

void CMmsEditDlg::AddSlide() {
    if (!m_bButtonsEnabled) {
        EnableEditButtons();
        m_bButtonsEnabled = true;
    }
    if (!m_pMessage) {
        return;
    }
    // Checked before the view is cleared, so a refused page leaves the current slide on screen.
    if (m_pMessage->GetSlideCount() >= kMaxSlides) {
        Tell(this, kMaxPages);
        return;
    }
    m_pictureView.m_clrBackground = kSilver;
    m_pictureView.ShowWindow(SW_SHOW);
    // m_nCurrent still names the old slide at this point. Its text has to be stored before the box
    // is emptied on the next line, or it would be lost.
    StoreCurrentText();
    m_textBox.SetWindowText(L"");
    Plugin_SetVisible(m_pSoundMark, 0);
    m_pictureView.Clear();
    MmsSlide* slide = MMS_NewSlide();
    if (!slide) {
        return;
    }
    // Durations are in milliseconds; the page time dialog works in seconds.
    slide->duration = kNewSlideMs;
    const int index = m_pMessage->AddSlide(slide);
    if (index < 0) {
        return;
    }
    m_nCurrent = index;
    ShowPageLabel(index + 1, m_pMessage->GetSlideCount());
    m_pictureView.Invalidate();
}

LRESULT CMmsEditDlg::OnAddPage(IPlugin*, int, int) {
    AddSlide();
    return 0;
}

LRESULT CMmsEditDlg::OnAddPicture(IPlugin*, int, int) {
    MmsSlide* slide = CurrentSlide();
    std::wstring path;
    // Without a current slide the file dialog is not opened at all.
    if (!slide || !vexa::messages::ChooseMmsFile(GetSafeHwnd(),
                                                 L"All Image Files(*.bmp;*.jpg;*.jpeg;*.gif;*.png)",
                                                 L"*.bmp;*.jpg;*.jpeg;*.gif;*.png", path)) {
        return 0;
    }
    // The view shows the chosen file itself, while the slide gets the prepared copy from
    // ApplyMediaItem.
    m_pictureView.LoadFile(path);
    ApplyMediaItem({MmsMediaItem::kPicture, m_nCurrent, path}, slide);
    return 0;
}

LRESULT CMmsEditDlg::OnAddMusic(IPlugin*, int, int) {
    MmsSlide* slide = CurrentSlide();
    std::wstring path;
    if (!slide || !vexa::messages::ChooseMmsFile(GetSafeHwnd(), L"All Support Audio Files(*.mid)",
                                                 L"*.mid", path)) {
        return 0;
    }
    Plugin_SetVisible(m_pSoundMark, 1);
    ApplyMediaItem({MmsMediaItem::kSound, m_nCurrent, path}, slide);
    return 0;
}

LRESULT CMmsEditDlg::OnAddText(IPlugin*, int, int) {
    m_textBox.ShowWindow(SW_SHOW);
    m_textBox.SetFocus();
    return 0;
}

// The SMS edit dialog's choose-contacts action, on this composer's recipient field.
LRESULT CMmsEditDlg::OnChooseContacts(IPlugin*, int, int) {
    tlyo_record(kChooseContactsEvent);
    const std::optional<std::vector<SelectedRecipient>> chosen =
        vexa::messages::ChooseMmsContacts(this);
    // The composer's window may be gone by the time the chooser returns, so it is checked before
    // the field is used.
    if (GetSafeHwnd()) {
        m_recipientEdit.AppendEntries(chosen ? ContactInsertText(*chosen) : std::wstring());
    }
    return 0;
}

LRESULT CMmsEditDlg::OnBusinessCard(IPlugin*, int, int) {
    m_textBox.ShowWindow(SW_SHOW);
    m_textBox.SetFocus();
    const std::optional<std::vector<SelectedRecipient>> chosen =
        vexa::messages::ChooseMmsContacts(this);
    if (!chosen || !GetSafeHwnd()) {
        return 0;
    }
    // The chosen contacts go after the text in the box; the slide gets them with the next
    // StoreCurrentText.
    const std::wstring text = m_textBox.GetWindowText() + ContactInsertText(*chosen);
    m_textBox.SetWindowText(text.c_str());
    const int end = static_cast<int>(text.size());
    // An empty selection at the end puts the caret behind the new text, and the message after it
    // scrolls there.
    m_textBox.SetSel(end, end);
    m_textBox.SendMessage(EM_SCROLLCARET);
    return 0;
}

LRESULT CMmsEditDlg::OnPageTime(IPlugin*, int, int) {
    MmsSlide* slide = CurrentSlide();
    if (!slide) {
        return 0;
    }
    CMmsPageTimeSetDlg dialog(this);
    // Whole seconds go into the dialog: 2500 ms shows as 2, and OK then stores 2000.
    dialog.m_nInitSeconds = slide->duration / 1000;
    if (dialog.DoModal() == IDOK) {
        slide->duration = dialog.m_nSeconds * 1000;
    }
    return 0;
}

LRESULT CMmsEditDlg::OnPrev(IPlugin*, int, int) {
    StoreCurrentText();
    // Index -1, a composer without slides, also ends here.
    if (m_nCurrent <= 0) {
        Tell(this, kFirstPage);
        return 0;
    }
    ShowSlide(m_nCurrent - 1);
    return 0;
}

LRESULT CMmsEditDlg::OnNext(IPlugin*, int, int) {
    StoreCurrentText();
    // With three slides the last index is 2, and 2 >= 3 - 1 stops. Without slides the test is -1
    // >= -1 and stops as well.
    if (!m_pMessage || m_nCurrent >= m_pMessage->GetSlideCount() - 1) {
        Tell(this, kLastPage);
        return 0;
    }
    ShowSlide(m_nCurrent + 1);
    return 0;
}

LRESULT CMmsEditDlg::OnDeletePage(IPlugin*, int, int) {
    if (!m_pMessage || m_nCurrent < 0) {
        return 0;
    }
    // Removing the last slide leaves nothing to show, so the dialog goes to its empty state
    // instead of to another slide.
    if (m_pMessage->GetSlideCount() <= 1) {
        m_pMessage->RemoveSlide(m_nCurrent);
        EmptyComposer();
        return 0;
    }
    m_pMessage->RemoveSlide(m_nCurrent);
    // The following slide has moved up to the same index. If the end was removed, the one before
    // is shown: removing index 4 of five leaves four slides, and the smaller of 4 and 3 is 3. The
    // text box is not stored, as its slide is gone.
    ShowSlide(std::min(m_nCurrent, m_pMessage->GetSlideCount() - 1));
    return 0;
}

LRESULT CMmsEditDlg::OnDeleteImage(IPlugin*, int, int) {
    MmsSlide* slide = CurrentSlide();
    if (!slide || slide->picturePath.empty()) {
        Tell(this, kNoPicture);
        return 0;
    }
    // The path and the loaded picture go together. PrepareMessage looks at the path alone, so a
    // slide left without sound and text is dropped there.
    slide->picturePath.clear();
    slide->picture.reset();
    m_pictureView.Clear();
    m_pictureView.Invalidate();
    return 0;
}

LRESULT CMmsEditDlg::OnDeleteAudio(IPlugin*, int, int) {
    MmsSlide* slide = CurrentSlide();
    if (!slide || slide->soundPath.empty()) {
        Tell(this, kNoSound);
        return 0;
    }
    slide->soundPath.clear();
    slide->soundKind = 0;
    Plugin_SetVisible(m_pSoundMark, 0);
    return 0;
}

LRESULT CMmsEditDlg::OnSaveSource(IPlugin*, int, int) {
    tlyo_record(kSaveSourceEvent);
    // SaveMmsAttachments expects 1 here and clears it when it finds an attachment.
    int flag = 1;
    vexa::messages::SaveMmsAttachments(this, m_pMessage, flag);
    return 0;
}

LRESULT CMmsEditDlg::OnPreview(IPlugin*, int, int) {
    // Must come before PrepareMessage, which would take a slide for empty if its text were still
    // in the box alone.
    StoreCurrentText();
    if (!PrepareMessage()) {
        return 0;
    }
    {
        CMmsPreviewDlg preview(this);
        preview.SetMessage(m_pMessage);
        preview.DoModal();
    }
    ShowPageLabel(1, m_pMessage->GetSlideCount());
    // PrepareMessage may have removed slides, so the display starts again at the first one.
    ShowSlide(0);
    return 0;
}

LRESULT CMmsEditDlg::OnSave(IPlugin*, int, int) {
    tlyo_record(kSaveEvent);
    StoreCurrentText();
    if (!PrepareMessage()) {
        return 0;
    }
    std::vector<std::wstring> recipients;
    // A draft may be saved without recipients; the list then holds one empty number.
    if (!ReadRecipients(recipients, false)) {
        return 0;
    }
    // Stored before the dialog ends, since RunMmsComposer fetches the recipients after DoModal has
    // returned.
    m_recipients = std::move(recipients);
    EndDialog(kSavedResult);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Media items and their files

std::optional<CMmsEditDlg::WorkCopy> CMmsEditDlg::MakeTempCopy(const std::wstring& extension,
                                                               const std::wstring& source) {
    // Creates an empty, open file in the work folder for the caller to fill, or remove if that
    // fails.
    const vexa::platform::WorkFolder* folder = ComposerWorkFolder();
    if (!folder) {
        return std::nullopt;
    }
    std::wstring ext = extension.empty() ? LowerExtension(source) : extension;
    // The extension may come from the name of a file the user chose, so it is reduced to a plain
    // name part. If nothing usable is left, the work name ends in the dot.
    const std::optional<std::string> plainExt =
        vexa::platform::LocalNameFromOutside(vexa::text::WideToUtf8(ext));
    ext = plainExt ? vexa::text::Utf8ToWide(*plainExt) : L"";
    // The first free number wins: "stretch_0001.jpg", then "stretch_0002.jpg" and so on.
    for (int n = 1; n <= kMaxWorkCopies; ++n) {
        wchar_t name[64];
        std::swprintf(name, 64, L"stretch_%04d.%ls", n, ext.c_str());
        WorkCopy copy;
        copy.name = vexa::text::WideToUtf8(name);
        copy.fd = vexa::platform::OpenNewFileNoFollow(folder->fd(), copy.name);
        if (copy.fd.valid()) {
            copy.path = vexa::text::Utf8ToWide(folder->path() + "/" + copy.name);
            return copy;
        }
        // A taken name leads to the next number. Other errors would meet the next name too, so the
        // search ends.
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool CMmsEditDlg::CopyIntoWork(const std::wstring& source, const std::wstring& extension,
                               std::wstring& copy) {
    std::optional<WorkCopy> target = MakeTempCopy(extension, source);
    if (!target) {
        return false;
    }
    // The unfinished file is removed, and `copy` is left as it was; it is set on success alone.
    if (!CopyFileInto(source, target->fd.get())) {
        ::unlinkat(ComposerWorkFolder()->fd(), target->name.c_str(), 0);
        return false;
    }
    copy = target->path;
    return true;
}

bool CMmsEditDlg::PreparePicture(const std::wstring& source, std::wstring& prepared) {
    const std::wstring extension = LowerExtension(source) == L"gif" ? L"gif" : L"jpg";
    // A GIF is copied as it is, whatever its size, because reading it into one image below would
    // keep a single frame of an animation.
    if (extension == L"gif") {
        return CopyIntoWork(source, extension, prepared);
    }
    QImageReader reader(vexa::ui::ToQString(source));
    // The format is judged by the content of the file, so a wrong extension does not stop the
    // reading.
    reader.setDecideFormatFromContent(true);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        ShowMessageBox(L"", Str(kBadPicture).c_str(), MB_OK, this, -1);
        return false;
    }
    // A picture within both limits is copied byte for byte and not encoded again.
    if (image.width() <= kMaxPictureWidth && image.height() <= kMaxPictureHeight) {
        return CopyIntoWork(source, extension, prepared);
    }
    // The smaller ratio brings both sides within their limits and keeps the proportions: if the
    // width needs 0.5 and the height 0.8, both are multiplied by 0.5. The results are rounded
    // down, so neither side goes over.
    const double scale = std::min(static_cast<double>(kMaxPictureWidth) / image.width(),
                                  static_cast<double>(kMaxPictureHeight) / image.height());
    const QImage scaled = image.scaled(static_cast<int>(image.width() * scale),
                                       static_cast<int>(image.height() * scale),
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    std::optional<WorkCopy> target = MakeTempCopy(extension, source);
    // The picture is encoded in memory first and written in one go. The steps run from left to
    // right, and the first that fails skips the rest.
    const bool saved =
        target && buffer.open(QIODevice::WriteOnly) && scaled.save(&buffer, "JPG") &&
        vexa::platform::WriteAllBytes(
            target->fd.get(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!saved) {
        // There is a file to remove only if the failure came after it was created.
        if (target) {
            ::unlinkat(ComposerWorkFolder()->fd(), target->name.c_str(), 0);
        }
        ShowMessageBox(L"", Str(kSaveFailed).c_str(), MB_OK, this, -1);
        return false;
    }
    prepared = target->path;
    return true;
}

void CMmsEditDlg::ApplyMediaItem(const MmsMediaItem& item, MmsSlide* slide) {
    if (!slide) {
        return;
    }
    switch (item.kind) {
        case MmsMediaItem::kSound: {
            std::wstring copy;
            // If the copy fails, the slide keeps the sound it had.
            if (CopyIntoWork(item.value, L"", copy)) {
                slide->soundPath = copy;
                slide->soundKind = MMS_SLIDE_SOUND;
            }
            break;
        }
        case MmsMediaItem::kPicture: {
            // The loaded picture belongs to the old path and has to go before the path changes.
            slide->picture.reset();
            std::wstring prepared;
            if (PreparePicture(item.value, prepared)) {
                slide->picturePath = prepared;
                m_preparedPictures.push_back(prepared);
                // Another slide may point to the same path and hold a picture loaded from it
                // earlier; that one is dropped too, since the file has just been written anew.
                for (int i = 0; m_pMessage && i < m_pMessage->GetSlideCount(); ++i) {
                    MmsSlide* other = m_pMessage->GetSlide(i);
                    if (other && other->picturePath == prepared) {
                        other->picture.reset();
                    }
                }
            } else {
                // Without a prepared copy the slide points to the chosen file itself.
                slide->picturePath = item.value;
            }
            break;
        }
        default:
            // Text items end up here. An empty text is stored as well, which is how text the user
            // has deleted leaves the slide.
            slide->text = item.value;
            slide->textKind = MMS_SLIDE_TEXT;
            slide->textRegion = m_textRegion;
            slide->pictureRegion = m_pictureRegion;
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Checks

bool CMmsEditDlg::PrepareMessage() {
    if (!m_pMessage) {
        return false;
    }
    // Goes from the end to the start, because a removal moves the later slides down. With slides 1
    // and 2 empty, 2 goes first and 1 still has its index.
    for (int i = m_pMessage->GetSlideCount() - 1; i >= 0; --i) {
        const MmsSlide* slide = m_pMessage->GetSlide(i);
        if (slide && slide->picturePath.empty() && slide->soundPath.empty() &&
            slide->text.empty()) {
            m_pMessage->RemoveSlide(i);
        }
    }
    if (m_pMessage->GetSlideCount() == 0) {
        EmptyComposer();
        Tell(this, kEmptyMessage, kTipTitle, MB_ICONERROR);
        return false;
    }
    // Removed slides can leave the index past the end, so it is brought back to the last slide.
    if (m_nCurrent >= m_pMessage->GetSlideCount()) {
        m_nCurrent = m_pMessage->GetSlideCount() - 1;
    }
    const std::wstring subject = m_subjectEdit.GetWindowText();
    // A subject that is too long is refused and not cut, so the user decides what to shorten.
    if (static_cast<int>(subject.size()) > kMaxSubjectLength) {
        const std::wstring text = FillFormat(Str(kSubjectTooLong), {Number(kMaxSubjectLength)});
        ShowMessageBox(Str(kSaveFailedTitle).c_str(), text.c_str(), MB_OK | MB_ICONERROR, this, -1);
        return false;
    }
    // The subject field enters the message here, before the size check, because it adds to the
    // encoded size.
    m_pMessage->SetSubject(subject.c_str());
    m_pMessage->SetDate(static_cast<std::int64_t>(::time(nullptr)));
    return CheckMessageSize();
}

bool CMmsEditDlg::CheckMessageSize() {
    const std::int64_t size = EncodedSize(m_pMessage);
    // A size that could not be found is -1 and is refused like one over the limit. The limit
    // itself is still allowed.
    if (size >= 0 && size <= kMaxEncodedBytes) {
        return true;
    }
    // The limit is counted in bytes and shown to the user in units of 1024.
    const std::wstring text = FillFormat(Str(kTooLarge), {Number(kMaxEncodedBytes / 1024)});
    ShowMessageBox(Str(kTipTitle).c_str(), text.c_str(), MB_OK | MB_ICONERROR, this, -1);
    return false;
}

bool CMmsEditDlg::ReadRecipients(std::vector<std::wstring>& recipients, bool forSend) {
    recipients.clear();
    // Sending needs at least one recipient. For saving, one empty entry stands in, and it passes
    // the check below because IsDigitsAndPlusOnly accepts the empty text.
    if (m_recipientEdit.GetRecipients(recipients) == 0) {
        if (forSend) {
            ShowMessageBox(L"", Str(kNoRecipient).c_str(), MB_OK, this, -1);
            return false;
        }
        recipients.emplace_back();
    }
    for (const std::wstring& number : recipients) {
        // One bad number refuses the whole list, so nothing goes out to just a part of the
        // recipients.
        if (!IsDigitsAndPlusOnly(number)) {
            ShowMessageBox(L"", Str(kBadRecipient).c_str(), MB_OK, this, -1);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The send key and its menu

void CMmsEditDlg::SetSendKeyMode(bool ctrlEnter) {
    tlyo_record(ctrlEnter ? kCtrlModeEvent : kEnterModeEvent);
    // The two flags are opposites here, so one kind of Enter sends and the other goes on to the
    // fields.
    m_bCtrlEnterSends = ctrlEnter;
    m_bEnterSends = !ctrlEnter;
    for (MenuCommand& command : m_sendKeyMenu) {
        // Gives the mark to the chosen entry and takes it from the other in the same pass.
        command.checked = command.id == (ctrlEnter ? kCtrlEnterCommand : kEnterCommand);
    }
}

void CMmsEditDlg::ShowMenu(IPlugin* anchor) {
    RECT r{};
    if (anchor) {
        anchor->GetRect(&r);
    }
    // The menu opens below the button, or at the client area's top left corner without one. The
    // point is converted because the menu wants screen coordinates.
    POINT at{r.left, r.bottom};
    ClientToScreen(&at);
    TrackPopupMenu(m_sendKeyMenu, at, GetSafeHwnd());
}

LRESULT CMmsEditDlg::OnSendStyle(IPlugin* node, int, int) {
    ShowMenu(node);
    return 0;
}

BOOL CMmsEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == kCtrlEnterCommand || id == kEnterCommand) {
        SetSendKeyMode(id == kCtrlEnterCommand);
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CMmsEditDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // GetKeyState gives a negative value while the key is held down.
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // In Ctrl+Enter mode a plain Enter fails this test and goes on to the base class and the
        // fields; in Enter mode it is the other way round.
        if ((m_bCtrlEnterSends && ctrl) || (m_bEnterSends && !ctrl)) {
            if (!m_bNoSim) {
                tlyo_record(kSendKeyEvent);
                // The key does not say which SIM to use, so with two SIMs it sends nothing and the
                // user has to click one of the two buttons.
                if (!m_bDualSim) {
                    m_nSendMode = vexa::messages::kMmsSendPlain;
                    Send();
                }
            }
            // The key counts as handled even if nothing was sent, so it does not reach the text
            // field as well.
            return TRUE;
        }
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------------------
// Sending

LRESULT CMmsEditDlg::OnSendPlain(IPlugin*, int, int) {
    // The mode has to be set before Send, because SendToOne and SendToMany read it from the
    // member.
    m_nSendMode = vexa::messages::kMmsSendPlain;
    Send();
    return 0;
}

LRESULT CMmsEditDlg::OnSendSim1(IPlugin*, int, int) {
    m_nSendMode = vexa::messages::kMmsSendSim1;
    Send();
    return 0;
}

LRESULT CMmsEditDlg::OnSendSim2(IPlugin*, int, int) {
    m_nSendMode = vexa::messages::kMmsSendSim2;
    Send();
    return 0;
}

void CMmsEditDlg::Send() {
    tlyo_record(kSendEvent);
    if (m_bNoSim) {
        ShowMessageBox(L"", kNoSimText, MB_OK, this, -1);
        return;
    }
    // Typed text must be in the slide before PrepareMessage decides which slides are empty and how
    // large the message is.
    StoreCurrentText();
    if (!PrepareMessage()) {
        return;
    }
    std::vector<std::wstring> numbers;
    if (!ReadRecipients(numbers, true)) {
        return;
    }
    // The composer closes before the transfer starts, and the boxes that follow have no owner.
    // Checks that should send the user back to the composer have to stand above this line.
    EndDialog(kSentResult);
    m_sendOutcome = {};
    // ReadRecipients has made sure that there is at least one number. One gets a plain wait
    // dialog, more get a progress dialog with a count.
    if (numbers.size() == 1) {
        SendToOne(numbers.front());
    } else {
        SendToMany(numbers);
    }
}

void CMmsEditDlg::SendToOne(const std::wstring& number) {
    // The subject and the mode are read here, before the worker starts, so the worker does not
    // have to touch the dialog's controls.
    const std::wstring subject = m_subjectEdit.GetWindowText();
    const int mode = m_nSendMode;
    CAnimateDialog wait(nullptr);
    wait.m_strTitle = Str(kSendCaption);
    wait.m_bCanClose = TRUE;
    wait.SetTipText(Str(kSendingTip));
    bool sent = false;
    INT_PTR result = IDCANCEL;
    {
        WorkerTask task([&] {
            vexa::TMediaMsgSystem* system = SessionMms();
            // Without a session's MMS system nothing is sent and the result counts as failed.
            sent = system && vexa::messages::SendMmsTo(*system, m_pMessage, number, subject, mode);
            // Ends the wait dialog from the worker. The value 1 differs from IDCANCEL, so the code
            // below can tell a finished send from one the user closed.
            wait.Close(1);
        });
        task.Start();
        result = wait.DoModal();
    }
    // A send the user stopped waiting for counts as failed, as the message box says: an
    // edited draft is kept rather than lost.
    const bool reached = sent && result != IDCANCEL;
    m_sendOutcome = vexa::messages::MmsSendOutcomeOf(
        1, reached ? std::vector<std::wstring>{} : std::vector<std::wstring>{number});
    if (result == IDCANCEL) {
        ShowMessageBox(L"", Str(kSendFailed).c_str(), MB_OK, nullptr, -1);
        return;
    }
    ShowMessageBox(L"", Str(sent ? kSentOk : kSendFailedText).c_str(), MB_OK, nullptr, -1);
}

void CMmsEditDlg::SendToMany(const std::vector<std::wstring>& numbers) {
    // Read before the worker starts, as in SendToOne.
    const std::wstring subject = m_subjectEdit.GetWindowText();
    const int mode = m_nSendMode;
    const int pauseMs = m_nSendPauseMs.load();
    CVexaProgressDlg progress(nullptr);
    progress.m_strTitle = Str(kSendTitle);
    progress.m_strRemind = Str(kSendingTip);
    progress.m_bCancellable = 1;
    vexa::messages::MmsManySendResult sent;
    INT_PTR result = IDCANCEL;
    {
        WorkerTask task([&] {
            vexa::messages::MmsManySendHooks hooks;
            hooks.pauseMs = pauseMs;
            hooks.shouldStop = [&] {
                // Both the cancel button and a lost connection stop the run.
                return progress.m_bCancelRequested.load() || !SessionConnected();
            };
            hooks.progress = [&](int done, int total) {
                progress.SetProgress(static_cast<UINT>(done), static_cast<UINT>(total), 1);
                progress.SetRemindText(
                    FillFormat(Str(kSendingCount), {Number(done), Number(total)}));
            };
            // The result must be stored before PostEnd, which lets the dialog close.
            sent = vexa::messages::SendMmsToMany(SessionMms, m_pMessage, numbers, subject, mode,
                                                 hooks);
            // A run that stopped early reports IDCANCEL for either reason, so a lost connection
            // leads to the same text as a cancel.
            progress.PostEnd(sent.stopped ? IDCANCEL : IDOK);
        });
        task.Start();
        result = progress.DoModal();
    }  // the worker is joined before its counters are read
    m_failedRecipients = sent.failed;
    const int count = static_cast<int>(numbers.size());
    m_sendOutcome = vexa::messages::MmsSendOutcomeOf(count, sent.notReached);
    std::wstring text;
    if (result == IDCANCEL) {
        // Numbers that were not tried count with the failed ones: with five recipients and three
        // sent, the text says 3 and 2.
        text = FillFormat(Str(kSomeCancelled), {Number(sent.sent), Number(count - sent.sent)});
    } else if (sent.allSent) {
        text = FillFormat(Str(kAllSent), {Number(count)});
    } else {
        // The failed recipients are put into the text as they were reported, next to the number
        // sent.
        text = FillFormat(Str(kSomeFailed), {Number(sent.sent), sent.failed});
    }
    ShowMessageBox(L"", text.c_str(), MB_OK, nullptr, -1);
}

bool CMmsEditDlg::Resend(MediaMsg* message) {
    // Another message than the composer's own replaces it and belongs to the composer from here
    // on. ResendMmsThroughComposer passes the composer's own copy, and then nothing is freed.
    if (message != m_pMessage) {
        MMS_FreeMediaMsg(m_pMessage);
        m_pMessage = message;
    }
    CAnimateDialog wait(nullptr);
    wait.m_strTitle = Str(kResendCaption);
    wait.m_bCanClose = TRUE;
    wait.SetTipText(Str(kResendTip));
    bool sent = false;
    INT_PTR result = IDCANCEL;
    {
        WorkerTask task([&] {
            vexa::TMediaMsgSystem* system = SessionMms();
            // No number or subject is passed, unlike in SendToOne: the message goes out with what
            // it carries.
            sent = system && vexa::messages::SendComposedMms(*system, m_pMessage,
                                                             vexa::messages::kMmsSendPlain);
            wait.Close(1);
        });
        task.Start();
        result = wait.DoModal();
    }
    // Closing the wait dialog counts as failed, even if the worker has finished the send in the
    // meantime. `sent` is read after the block, when the worker task is gone.
    if (result == IDCANCEL) {
        ShowMessageBox(L"", Str(kSendFailed).c_str(), MB_OK, nullptr, -1);
        return false;
    }
    ShowMessageBox(L"", Str(sent ? kSentOk : kSendFailedText).c_str(), MB_OK, nullptr, -1);
    return sent;
}
