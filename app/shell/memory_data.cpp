/*
 * Shows a storage summary in a skin layout and passes on its three button clicks. Refresh drives
 * one pass: the figures and mount flags are read from the current session into members, then the
 * texts, node positions, segment bars and file button are set from those members, so the reading
 * has to come first. Nodes are looked up by name at each use, and a step whose node is missing is
 * left out. Clicks run through an event table to handlers that leave backup and restore to the
 * parent window but open the file manager themselves.
 */
#include "app/shell/memory_data.h"

#include <array>
#include <span>

#include "app/files/ui/show_file_manager.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/main_frame.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace {

constexpr const wchar_t* kLayout = L"Memory_Data_Window";
constexpr const wchar_t* kFilesButton = L"files_manage";
constexpr const wchar_t* kBackupButton = L"backup_button";
constexpr const wchar_t* kRestoreButton = L"restore_button";
constexpr const wchar_t* kPhoneCapacity = L"Mobile_Total_Volume";
constexpr const wchar_t* kSdCapacity = L"MemCard_Total_Volume";
constexpr const wchar_t* kPhoneBar = L"Mobile_Memory_State_rect";
constexpr const wchar_t* kSdArea = L"SD_Mem_Data_layout";
constexpr const wchar_t* kPhoneArea = L"Device_Mem_Data_layout";
constexpr const wchar_t* kPhoneBarArea = L"Device_Mem_Data_Rect_layout";

// PlaceBar pairs names and values by index, so this order has to match that of the phone figures'
// parts; the two sizes must be equal or the call does not compile.
constexpr std::array<const wchar_t*, 6> kPhoneSegments{
    L"Mobile_System_Memory_rect", L"Mobile_Picture_Memory_rect", L"Mobile_Video_Memory_rect",
    L"Mobile_Music_Memory_rect",  L"Mobile_App_Memory_rect",     L"Mobile_Others_Memory_rect"};
constexpr std::array<const wchar_t*, 5> kSdSegments{
    L"SDcard_Picture_Memory_rect", L"SDcard_Video_Memory_rect", L"SDcard_Music_Memory_rect",
    L"SDcard_App_Memory_rect", L"SDcard_Others_Memory_rect"};

// Segments start this far into their bar.
constexpr int kFirstSegmentLeft = 11;

constexpr int kFileManagerUsageEvent = 88;

// Where the nodes go with and without an SD card; negative lefts count from the right edge.
struct NodeGeometry {
    int phoneAreaLeft;
    // Given to both the phone bar and its capacity text. PlaceBar picks the same two constants for
    // the segments, so a change to one place needs the other.
    int barLength;
    int phoneBarAreaLeft;
    int backupLeft;
    int restoreLeft;
    int filesLeft;
};
// Without a card the three buttons move 35 further in from the right edge: 140 becomes 175, 65
// becomes 100 and 85 becomes 120.
constexpr NodeGeometry kWithSdCard{1, vexa::shell::kBarLengthWithSdCard, 245, -140, -65, -85};
constexpr NodeGeometry kWithoutSdCard{25,  vexa::shell::kBarLengthWithoutSdCard, 210, -175, -100,
                                      -120};

}  // namespace

CMemoryData::~CMemoryData() {
    // The window is destroyed while this object's members are still alive; the test covers a
    // widget that has no window.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// Stores the pair only; OnFilesManage uses it at the click, so it has to be set before the button
// can reach its target.
void CMemoryData::SetFileManagerTarget(HWND target, UINT message) {
    m_hFileManagerTarget = target;
    m_nFileManagerMessage = message;
}

int CMemoryData::OnCreate() {
    // Without its layout the widget stays an empty window; every step that needs a node
    // skips it.
    m_pRoot = BindLayout(kLayout);
    return 0;
}

IPlugin* CMemoryData::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

void CMemoryData::Refresh() {
    ReadStorageFigures();
    Layout();
    UpdateFilesButton();
}

void CMemoryData::ReadStorageFigures() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (!files) {
        LOG_Error("[CMemoryData] no phone file system to read.%s:%d", __FILE__, __LINE__);
        // With both flags down the card area is hidden and the file button disabled. m_figures is
        // left alone, so the texts and bars go on showing the earlier values.
        m_bSdCardMounted = m_bAnyStorageMounted = false;
        return;
    }
    // A failed refresh does not end the read: the figures the file system holds are still taken
    // over.
    if (!files->RefreshStorage()) {
        LOG_Error("[CMemoryData] the phone did not report all its storage.%s:%d", __FILE__,
                  __LINE__);
    }
    vexa::PhoneStorageDetail phoneDetail;
    files->GetPhoneStorageDetail(&phoneDetail);
    m_figures.phone = vexa::shell::PhoneFiguresFrom(
        static_cast<std::uint64_t>(files->GetPhoneStorageTotal()),
        static_cast<std::uint64_t>(files->GetPhoneStorageFree()), phoneDetail);
    m_bSdCardMounted = files->IsSdCardMounted();
    if (m_bSdCardMounted) {
        vexa::SdCardDetail sdDetail;
        files->GetSdCardDetail(&sdDetail);
        m_figures.sd = vexa::shell::SdFiguresFrom(
            static_cast<std::uint64_t>(files->GetSdCardTotal()),
            static_cast<std::uint64_t>(files->GetSdCardFree()), sdDetail);
    }
    // One of the two storages is enough to keep the file button usable, for example a card while
    // the phone's own storage is not mounted.
    m_bAnyStorageMounted = files->IsPhoneStorageMounted() || m_bSdCardMounted;
}

void CMemoryData::Layout() {
    UpdateCapacityTexts();
    PlaceNodes();
    // Hidden and shown again, so that the window repaints with its new layout.
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    PlaceSegments();
}

void CMemoryData::UpdateCapacityTexts() {
    IPlugin* phoneText = Node(kPhoneCapacity);
    IPlugin* sdText = Node(kSdCapacity);
    // Both texts or neither: with one node missing, the other keeps its old text too.
    if (!phoneText || !sdText) {
        return;
    }
    phoneText->SetText(
        vexa::shell::CapacityText(m_figures.phone.total, m_figures.phone.free).c_str());
    sdText->SetText(vexa::shell::CapacityText(m_figures.sd.total, m_figures.sd.free).c_str());
}

void CMemoryData::PlaceNodes() {
    // The card flag of the last read picks one geometry for all nodes, so a card put in or taken
    // out moves them together at the next Refresh.
    const NodeGeometry& geometry = m_bSdCardMounted ? kWithSdCard : kWithoutSdCard;
    if (IPlugin* sdArea = Node(kSdArea)) {
        Plugin_SetVisible(sdArea, m_bSdCardMounted ? 1 : 0);
    }
    if (IPlugin* phoneArea = Node(kPhoneArea)) {
        Plugin_SetVisible(phoneArea, 1);
        phoneArea->SetLeft(geometry.phoneAreaLeft);
    }
    for (const wchar_t* name : {kPhoneBar, kPhoneCapacity}) {
        if (IPlugin* node = Node(name)) {
            node->SetWidth(geometry.barLength);
        }
    }
    const std::array<std::pair<const wchar_t*, int>, 4> lefts{{
        {kPhoneBarArea, geometry.phoneBarAreaLeft},
        {kBackupButton, geometry.backupLeft},
        {kRestoreButton, geometry.restoreLeft},
        {kFilesButton, geometry.filesLeft},
    }};
    for (const auto& [name, left] : lefts) {
        if (IPlugin* node = Node(name)) {
            node->SetLeft(left);
        }
    }
}

// SegmentWidths turns the parts into widths for the current bar length, and SegmentLefts turns
// those widths into left edges. Sharing N between names and parts keeps each node matched to a
// value.
template <std::size_t N>
void CMemoryData::PlaceBar(const std::array<const wchar_t*, N>& names,
                           const std::array<double, N>& parts, double total) const {
    std::array<IPlugin*, N> nodes{};
    for (std::size_t i = 0; i < N; ++i) {
        nodes[i] = Node(names[i]);
        // All nodes are found before the first one is moved, so a bar with a gap keeps its old
        // placement as a whole.
        if (!nodes[i]) {
            return;
        }
    }
    const int barLength =
        m_bSdCardMounted ? vexa::shell::kBarLengthWithSdCard : vexa::shell::kBarLengthWithoutSdCard;
    const std::vector<int> widths = vexa::shell::SegmentWidths(barLength, parts, total);
    const std::vector<int> lefts = vexa::shell::SegmentLefts(kFirstSegmentLeft, widths);
    for (std::size_t i = 0; i < N; ++i) {
        nodes[i]->SetLeft(lefts[i]);
        nodes[i]->SetWidth(widths[i]);
    }
}

void CMemoryData::PlaceSegments() {
    PlaceBar(kPhoneSegments, m_figures.phone.parts, m_figures.phone.total);
    // Runs without a card as well; PlaceNodes has hidden the card's area by then.
    PlaceBar(kSdSegments, m_figures.sd.parts, m_figures.sd.total);
}

void CMemoryData::UpdateFilesButton() {
    if (IPlugin* button = Node(kFilesButton)) {
        button->SetDisabled(m_bAnyStorageMounted ? 0 : 1);
    }
}

LRESULT CMemoryData::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    // A new button needs a row here and a handler with the same three parameters.
    static constexpr std::array<PluginEventEntry<CMemoryData>, 3> kEvents{{
        {kFilesButton, PLUGIN_EVENT_CLICK, &CMemoryData::OnFilesManage},
        {kBackupButton, PLUGIN_EVENT_CLICK, &CMemoryData::OnBackup},
        {kRestoreButton, PLUGIN_EVENT_CLICK, &CMemoryData::OnRestore},
    }};
    return DispatchPluginEvent<CMemoryData>(*this, kEvents, node, args);
}

// The request is sent, not posted, so the target has dealt with it before the file manager is
// opened.
LRESULT CMemoryData::OnFilesManage(IPlugin*, int, int) {
    ::SendMessage(m_hFileManagerTarget, m_nFileManagerMessage, 0, 0);
    vexa::IConnectionManager* bridge = korGetBridge();
    // The session may be null here. The callback gives the file manager's window to the main
    // frame, and drops it when the main window is absent or of another class.
    ShowFileManager(bridge ? bridge->GetSession() : nullptr, [](HWND window) {
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
            frame->SetFileManagerWindow(window);
        }
    });
    tlyo_record(kFileManagerUsageEvent);
    return 0;
}

LRESULT CMemoryData::OnBackup(IPlugin*, int, int) {
    // Posted, so the click handler returns before the parent starts its work; without a parent the
    // click has no effect.
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(vexa::VM_HOME_BACKUP_CLICKED, 0, 0);
    }
    return 0;
}

LRESULT CMemoryData::OnRestore(IPlugin*, int, int) {
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(vexa::VM_HOME_RESTORE_CLICKED, 0, 0);
    }
    return 0;
}
