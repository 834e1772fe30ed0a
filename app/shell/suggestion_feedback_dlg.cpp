/*
 * Collects a feedback form and posts it to the web site. Opening the dialog tries to read the
 * phone type and firmware version from a connected phone; if that fails, the type is left for the
 * user to enter. Submitting checks the contact value against the chosen way, gathers the fields
 * into a record, encodes the record as a form body and sends it, and the dialog then closes
 * whether or not the post succeeded.
 */
#include "app/shell/suggestion_feedback_dlg.h"

#include <algorithm>
#include <cwctype>

#include "app/ui/combo_popup_list.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/web_transfer.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::shell {
namespace {

constexpr wchar_t kFeedbackInterface[] = L"index.php?q=interface/zufeedback/index";

// One selectable way of contact: the shown text doubles as the lookup key, formName is what gets
// sent, and failureText is the string id shown when accepts refuses the value.
struct ContactWay {
    const wchar_t* text;
    const wchar_t* formName;
    unsigned failureText;
    bool (*accepts)(const std::wstring&);
};

bool IsAllDigits(const std::wstring& value) {
    return std::all_of(value.begin(), value.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool IsDigitsOrDashes(const std::wstring& value) {
    return std::all_of(value.begin(), value.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'-'; });
}

// Searching from index 1 demands at least one character before the sign: "a@" passes, "@a" and an
// empty value do not.
bool HasAtSign(const std::wstring& value) {
    return value.find(L'@', 1) != std::wstring::npos;
}

constexpr ContactWay kContactWays[] = {
    {L"QQ", L"qq", 867, IsAllDigits},
    {L"电话", L"mobile", 1145, IsDigitsOrDashes},
    {L"邮箱", L"email", 1149, HasAtSign},
};

// Keys pair with values by position in BuildFeedbackBody, so the order here must follow the order
// in which it gathers the record: four general fields, nine categories, then contact type and
// value.
constexpr const char* kFormKeys[] = {
    "info[phonetype]",  "info[ortherques]", "info[fireware]",   "info[pcversion]",
    "info[connect][1]", "info[connect][2]", "info[connect][3]", "info[source][1]",
    "info[source][2]",  "info[source][3]",  "info[fun][1]",     "info[fun][2]",
    "info[fun][3]",     "info[cnt_type]",   "info[cnt_value]",
};

constexpr const wchar_t* kCategoryTexts[] = {
    L"驱动安装不上", L"连接不上", L"连接不稳定", L"应用程序少", L"应用程序质量差",
    L"下载速度慢",   L"界面难看", L"功能太少",   L"使用不方便",
};

}  // namespace

// The type is both read and written: on entry it holds the shown text, and an accepted value turns
// it into the form name, such as 电话 into mobile. A refused value leaves the type alone and sets
// failureText. A type that matches no row is accepted unchanged.
bool ValidateContact(const std::wstring& value, std::wstring& type, unsigned& failureText) {
    for (const ContactWay& way : kContactWays) {
        if (type != way.text) {
            continue;
        }
        if (!way.accepts(value)) {
            failureText = way.failureText;
            return false;
        }
        type = way.formName;
        return true;
    }
    return true;
}

std::string BuildFeedbackBody(const FeedbackRecord& record) {
    std::vector<const std::wstring*> values = {&record.phoneType, &record.freeText,
                                               &record.firmwareVersion, &record.programVersion};
    // Unticked categories go in as empty strings, which keeps the later values lined up with their
    // keys.
    for (const std::wstring& category : record.categories) {
        values.push_back(&category);
    }
    values.push_back(&record.contactType);
    values.push_back(&record.contactValue);
    std::string body;
    for (std::size_t i = 0; i < values.size(); ++i) {
        body += (i == 0 ? "" : "&") + app::FormEncode(kFormKeys[i]) + "=" +
                app::FormEncode(text::WideToUtf8(*values[i]));
    }
    return body;
}

std::wstring FeedbackAddress() {
    // The buffer starts empty, so if no site is written the address has no scheme and HttpPostForm
    // refuses it before any transfer.
    wchar_t site[1024] = L"";
    QLM_GetVexaWebUrl(site, static_cast<int>(std::size(site)));
    std::wstring address = site;
    if (!address.empty() && address.back() != L'/') {
        address += L'/';
    }
    return address + kFeedbackInterface;
}

bool HttpPostForm(const std::wstring& address, const std::string& body, std::string& reply) {
    if (address.find(L"://") == std::wstring::npos) {
        return false;
    }
    const app::WebTransferResult result = app::PostForm(text::WideToUtf8(address), body, reply);
    // A complete 200 answer with an empty body still counts as failure; the content of a reply is
    // not examined here.
    return result.CompleteWith200() && !reply.empty();
}

}  // namespace vexa::shell

const PluginEventEntry<CSuggestionFeedbackDlg> CSuggestionFeedbackDlg::kEvents[] = {
    {L"Close_btn", PLUGIN_EVENT_CLICK, &CSuggestionFeedbackDlg::CancelNode},
    {L"Submit_Btn", PLUGIN_EVENT_CLICK, &CSuggestionFeedbackDlg::OnSubmit},
    {L"combobox_contact_way", PLUGIN_EVENT_CLICK, &CSuggestionFeedbackDlg::OnContactWayClick},
    {nullptr, 0, nullptr},
};

CSuggestionFeedbackDlg::CSuggestionFeedbackDlg(CWnd* parent) : CSkinDialog(801, parent) {
    m_readPhone = [](std::wstring& type, std::wstring& firmware) {
        // The guard object lives until the lambda returns, so it spans the reads below. False
        // means nothing was read; once the device info is there, a null text becomes an empty
        // string.
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::IConnectionManager* bridge = korGetBridge();
        vexa::TSession* session = operation && bridge ? bridge->GetSession() : nullptr;
        vexa::TDeviceInfoSystem* info =
            session && session->IsConnected() ? session->GetDeviceInfoSystem() : nullptr;
        if (!info) {
            return false;
        }
        type = info->GetDeviceType() ? info->GetDeviceType() : L"";
        firmware = info->GetFirmwareVersion() ? info->GetFirmwareVersion() : L"";
        return true;
    };
}

// Creates the edit with an empty rectangle and hands it to the named layout node. A missing node
// is not a failure: the result is false only when the window cannot be created.
bool CSuggestionFeedbackDlg::CreateHostedEdit(CEdit& edit, DWORD style, UINT id,
                                              const wchar_t* host) {
    if (!edit.Create(WS_CHILD | WS_VISIBLE | style, RECT{}, this, id)) {
        return false;
    }
    if (IPlugin* node = FindNode(host)) {
        node->AttachWindow(edit.GetSafeHwnd());
    }
    ApplySkinFont(edit);
    return true;
}

BOOL CSuggestionFeedbackDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    IPlugin* root = BindLayout(L"User_Issue_Feedback_Dlg");
    if (!root) {
        return TRUE;
    }
    CreateHostedEdit(m_phoneTypeEdit, ES_AUTOHSCROLL, kPhoneTypeEditId, L"Device_Type");
    std::wstring phoneType;
    if (m_readPhone && m_readPhone(phoneType, m_strFirmwareVersion)) {
        m_phoneTypeEdit.SetWindowText(phoneType.c_str());
        m_phoneTypeEdit.EnableWindow(FALSE);
    }
    CreateHostedEdit(m_freeTextEdit, WS_VSCROLL | ES_MULTILINE, kFreeTextEditId,
                     L"Other_Advise_Edit");
    if (m_contactEdit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{}, this,
                             kContactEditId)) {
        if (IPlugin* area = FindNode(L"contact_way_Edit")) {
            RECT rect{};
            area->GetRect(&rect);
            // Placed by hand inside its frame, 6 pixels in at the sides and 3 at top and bottom: a
            // 200 by 26 area gives a 188 by 20 edit.
            m_contactEdit.MoveWindow(rect.left + 6, rect.top + 3, rect.Width() - 12,
                                     rect.Height() - 6);
        }
        ApplySkinFont(m_contactEdit);
    }
    SelectContactWay(0);
    PlaceOver(root, ReferenceRect(GetParent()));
    AttachShadow();
    return TRUE;
}

LRESULT CSuggestionFeedbackDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSuggestionFeedbackDlg>(*this, kEvents, node, args);
}

void CSuggestionFeedbackDlg::SelectContactWay(int index) {
    // The popup result arrives here unchecked, so an index outside the table keeps the previous
    // choice.
    if (index < 0 || index >= kContactWays) {
        return;
    }
    m_nContactWay = index;
    if (IPlugin* combo =
            GetSafeHwnd() ? GetPluginByName(GetSafeHwnd(), L"combobox_contact_way") : nullptr) {
        combo->SetText(vexa::shell::kContactWays[index].text);
        Plugin_Redraw(combo, 1);
    }
}

LRESULT CSuggestionFeedbackDlg::OnContactWayClick(IPlugin* node, int, int) {
    RECT rect{};
    node->GetRect(&rect);
    POINT corner{rect.left, rect.bottom};
    ClientToScreen(&corner);
    CVexaComboPopupList list;
    for (int i = 0; i < kContactWays; ++i) {
        // The item id is the row index, which lets the popup result go straight to
        // SelectContactWay.
        list.AddItem(vexa::shell::kContactWays[i].text, i);
    }
    SelectContactWay(list.TrackPopup(corner.x, rect.Width(), corner.y, FALSE));
    return 0;
}

vexa::shell::FeedbackRecord CSuggestionFeedbackDlg::CollectRecord(
    const std::wstring& contactType, const std::wstring& contactValue) {
    vexa::shell::FeedbackRecord record;
    record.phoneType = m_phoneTypeEdit.GetWindowText();
    record.freeText = m_freeTextEdit.GetWindowText();
    record.firmwareVersion = m_strFirmwareVersion;
    record.programVersion = CModulePath::GetFileVersion();
    for (int i = 0; i < 9; ++i) {
        // Node names count from 1 and slots from 0: checkbox_3 fills categories[2], which
        // BuildFeedbackBody sends under info[connect][3].
        const std::wstring name = L"checkbox_" + std::to_wstring(i + 1);
        IPlugin* box = GetPluginByName(GetSafeHwnd(), name.c_str());
        if (box && box->GetCheck()) {
            record.categories[i] = vexa::shell::kCategoryTexts[i];
        }
    }
    record.contactType = contactType;
    record.contactValue = contactValue;
    return record;
}

LRESULT CSuggestionFeedbackDlg::OnSubmit(IPlugin*, int, int) {
    std::wstring contactType = vexa::shell::kContactWays[m_nContactWay].text;
    const std::wstring contactValue = m_contactEdit.GetWindowText();
    unsigned failureText = 0;
    // Contact details are optional, so an empty value skips the check. A refused one leaves the
    // dialog open for correction.
    if (!contactValue.empty() &&
        !vexa::shell::ValidateContact(contactValue, contactType, failureText)) {
        ShowMessageBox(LoadResString(330).c_str(), LoadResString(failureText).c_str(), MB_OK, this);
        return 0;
    }
    const vexa::shell::FeedbackRecord record = CollectRecord(contactType, contactValue);
    // The notice is shown and redrawn before the post, because the transfer runs inside this
    // handler and its result is needed before the handler can return.
    if (IPlugin* submitting = GetPluginByName(GetSafeHwnd(), L"static_Submiting")) {
        Plugin_SetVisible(submitting, 1);
        Plugin_Redraw(submitting, 1);
    }
    std::string reply;
    if (vexa::shell::HttpPostForm(vexa::shell::FeedbackAddress(),
                                  vexa::shell::BuildFeedbackBody(record), reply)) {
        EndDialog(IDOK);
        return 0;
    }
    // A failed post also closes the dialog once the message is dismissed, so the user has to open
    // it again for another try.
    ShowMessageBox(LoadResString(1030).c_str(), LoadResString(1040).c_str(), MB_OK, this);
    EndDialog(IDCANCEL);
    return 0;
}
