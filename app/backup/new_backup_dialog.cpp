#include "app/backup/new_backup_dialog.h"

#include <filesystem>
#include <memory>

#include "app/backup/dialog_support.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/element_update.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::backup::progress_skin;
using namespace vexa::backup;

namespace {

constexpr wchar_t kRowLabelStyle[] = L"style_dialog_text";
constexpr wchar_t kRowLabelBusyStyle[] = L"style_dialog_green_text";
constexpr wchar_t kCountStyle[] = L"style_small_font_center_align_text";
constexpr wchar_t kCountBusyStyle[] = L"style_small_green_font_center_align_text";

std::wstring Fraction(int done, int total) {
    return std::to_wstring(done) + L"/" + std::to_wstring(total);
}

bool OpenFolderInFileManager(const std::wstring& folder) {
    return ShellOpenFolder(folder);
}

}  // namespace

const PluginEventEntry<CNewBackUpDialog> CNewBackUpDialog::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CNewBackUpDialog::OnCloseClick},
    {skin::kFinish, PLUGIN_EVENT_CLICK, &CNewBackUpDialog::OnCloseClick},
    {skin::kOpenFolder, PLUGIN_EVENT_CLICK, &CNewBackUpDialog::OnOpenFolderClick},
    {L"item_cancel*", PLUGIN_EVENT_CLICK, &CNewBackUpDialog::OnRowClick},
    {skin::kCancelAll, PLUGIN_EVENT_CLICK, &CNewBackUpDialog::OnCancelAllClick},
    {nullptr, 0, nullptr},
};

CNewBackUpDialog::CNewBackUpDialog(int kindMask, std::wstring packagePath, CWnd* parent)
    : CWorkerModalDialog(107, parent),
      m_openFolder(&OpenFolderInFileManager),
      m_nKindMask(kindMask & kAllBackupKinds),
      m_strPackagePath(std::move(packagePath)) {}

CNewBackUpDialog::~CNewBackUpDialog() {
    m_worker.WaitPumping();
}

const MessageMap* CNewBackUpDialog::GetMessageMap() const {
    static const MessageMap map{
        CWorkerModalDialog::GetMessageMap(),
        {OnMessage(kStartMessage, &CNewBackUpDialog::OnStart),
         OnMessage(kFinishedMessage, &CNewBackUpDialog::OnFinished),
         OnMessage(kCancelKindMessage, &CNewBackUpDialog::OnCancelKind),
         OnMessage(kProgressMessage, &CNewBackUpDialog::OnProgress),
         OnMessage(kKindEndedMessage, &CNewBackUpDialog::OnKindEnded),
         OnMessage(vexa::app::kElementUpdateMessage, &CNewBackUpDialog::OnElementUpdate)}};
    return &map;
}

BOOL CNewBackUpDialog::OnInitDialog() {
    CWorkerModalDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pList = FindNode(skin::kList);
    m_pStatus = FindNode(skin::kStatus);
    m_pCancelAll = FindNode(skin::kCancelAll);
    AddRows();
    const int height = m_pRoot->GetHeight() + kRowHeight * static_cast<int>(m_rows.size());
    MoveWindow(CenteredRect(ReferenceRect(nullptr), m_pRoot->GetWidth(), height));
    AttachShadow();
    PostMessage(kStartMessage, 0, 0);
    return TRUE;
}

void CNewBackUpDialog::AddRows() {
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    if (!rowTemplate || !m_pList) {
        return;
    }
    for (const int kind : kBackupKindOrder) {
        if (!(m_nKindMask & KindBit(kind))) {
            continue;
        }
        IPlugin* row = Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(),
                                    static_cast<int>(m_rows.size()));
        if (!row) {
            continue;
        }
        Row entry;
        entry.kind = kind;
        entry.label = row->GetFirstChild();
        entry.cancel = row->GetLastChild();
        entry.count = entry.cancel ? entry.cancel->GetPrevSibling() : nullptr;
        if (entry.label) {
            entry.label->SetText(LoadResString(KindLabelId(kind)).c_str());
        }
        Plugin_SetClonedVisible(row, 1);
        m_rows.push_back(entry);
    }
    m_pList->RelayoutItems();
}

BOOL CNewBackUpDialog::PreTranslateMessage(MSG* msg) {
    if (IsClosingKey(*msg)) {
        return TRUE;
    }
    return CWorkerModalDialog::PreTranslateMessage(msg);
}

LRESULT CNewBackUpDialog::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CNewBackUpDialog>(*this, kEvents, node, args);
}

const CNewBackUpDialog::Row* CNewBackUpDialog::RowOf(int kind) const {
    for (const Row& row : m_rows) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

void CNewBackUpDialog::ShowNode(const wchar_t* name, bool show) {
    if (IPlugin* node = FindNode(name)) {
        Plugin_SetVisible(node, show ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------------------
// Start, worker and end

LRESULT CNewBackUpDialog::OnStart(WPARAM, LPARAM) {
    m_staging = vexa::platform::PrivateWorkFolder("backup");
    if (!m_staging) {
        LOG_Error("[CNewBackUpDialog] No staging folder.%s:%d", __FILE__, __LINE__);
        ShowMessageBoxById(0, kPackageFailedText, MB_OK, this);
        OnOK();
        return 0;
    }
    if (m_onStaging) {
        m_onStaging(m_staging->path());
    }
    if (IPlugin* close = FindNode(skin::kClose)) {
        close->SetDisabled(1);
    }
    m_worker.Start([this] { BackupThread(); });
    return 0;
}

void CNewBackUpDialog::BackupThread() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentBackupSession() : nullptr;
    if (!session || !session->IsConnected()) {
        PostWhenOpen(kFinishedMessage, 0, 0);
        return;
    }
    BackupRun run(session, m_nKindMask, m_staging->path(), m_cancel, *this);
    run.WriteAll();
    if (m_cancel.AllSet(m_nKindMask) || !run.IsConnected()) {
        PostWhenOpen(kFinishedMessage, 0, 0);
        return;
    }
    PostUpdate(m_pCancelAll, vexa::app::kSetElementVisible, 0, L"");
    const bool written = run.Pack(m_strPackagePath);
    PostProgress(nullptr, 100, 100);
    PostWhenOpen(kFinishedMessage, written ? 1 : 0, 0);
}

bool CNewBackUpDialog::EveryRowCancelled() const {
    return m_cancel.AllSet(m_nKindMask);
}

LRESULT CNewBackUpDialog::OnFinished(WPARAM written, LPARAM) {
    m_worker.WaitPumping();
    if (!IsDeviceConnected() || EveryRowCancelled()) {
        OnCancel();
        return 0;
    }
    if (written) {
        ShowNode(skin::kCancelAll, false);
        ShowNode(skin::kOpenFolder, true);
        ShowNode(skin::kFinish, true);
        if (IPlugin* close = FindNode(skin::kClose)) {
            close->SetDisabled(0);
        }
        if (IPlugin* status = FindNode(skin::kStatus)) {
            status->SetText(LoadResString(kBackupDoneText).c_str());
        }
        Plugin_Redraw(m_pRoot, 0);
        return 0;
    }
    ShowMessageBoxById(0, kPackageFailedText, MB_OK, this);
    OnOK();
    return 0;
}

void CNewBackUpDialog::RemoveStaging() {
    m_worker.WaitPumping();
    m_staging.reset();
}

void CNewBackUpDialog::OnOK() {
    RemoveStaging();
    CWorkerModalDialog::OnOK();
}

void CNewBackUpDialog::OnCancel() {
    RemoveStaging();
    CWorkerModalDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------
// What the worker reports

void CNewBackUpDialog::PostUpdate(IPlugin* node, int operation, int argument,
                                  const std::wstring& text) {
    auto update = std::make_shared<vexa::app::ElementUpdate>(
        CCommonUtil::MakeElementUpdate(node, operation, argument, text));
    PostWhenOpen(vexa::app::kElementUpdateMessage, reinterpret_cast<WPARAM>(update.get()), 0,
                 update);
}

void CNewBackUpDialog::PostProgress(IPlugin* countNode, int done, int total) {
    ++m_progressPosts;
    auto progress = std::make_shared<Progress>(Progress{done, total});
    PostWhenOpen(kProgressMessage, reinterpret_cast<WPARAM>(countNode),
                 reinterpret_cast<LPARAM>(progress.get()), progress);
}

void CNewBackUpDialog::KindStarted(int kind, int total) {
    PostUpdate(m_pStatus, vexa::app::kSetElementText, 0,
               LoadResString(BackupRowTextId(kind, kItemRunning)));
    const Row* row = RowOf(kind);
    PostProgress(row ? row->count : nullptr, 0, total);
}

void CNewBackUpDialog::KindProgress(int kind, int done, int total) {
    const Row* row = RowOf(kind);
    PostProgress(row ? row->count : nullptr, done, total);
}

void CNewBackUpDialog::KindEnded(int kind, int state, int total) {
    PostWhenOpen(kKindEndedMessage, static_cast<WPARAM>(kind),
                 static_cast<LPARAM>(state) | (static_cast<LPARAM>(total) << 8));
}

void CNewBackUpDialog::PackingStarted() {
    PostUpdate(m_pStatus, vexa::app::kSetElementText, 0, LoadResString(kPackingText));
}

void CNewBackUpDialog::PackingProgress(int done, int total) {
    PostProgress(nullptr, done, total);
}

LRESULT CNewBackUpDialog::OnElementUpdate(WPARAM wParam, LPARAM) {
    vexa::app::ApplyElementUpdate(*reinterpret_cast<const vexa::app::ElementUpdate*>(wParam),
                                  m_pRoot);
    return 0;
}

LRESULT CNewBackUpDialog::OnProgress(WPARAM wParam, LPARAM lParam) {
    const auto* progress = reinterpret_cast<const Progress*>(lParam);
    if (auto* count = reinterpret_cast<IPlugin*>(wParam)) {
        count->SetText(Fraction(progress->done, progress->total).c_str());
        const bool busy = progress->done != progress->total;
        count->SetStyle(busy ? kCountBusyStyle : kCountStyle);
        if (IPlugin* label = count->GetPrevSibling()) {
            label->SetStyle(busy ? kRowLabelBusyStyle : kRowLabelStyle);
        }
        Plugin_Redraw(count, 0);
    }
    if (progress->total <= 0) {
        return 0;
    }
    const int percent =
        static_cast<int>(static_cast<long long>(progress->done) * 100 / progress->total);
    IPlugin* bar = FindNode(skin::kBar);
    if (bar && bar->GetPos() != percent) {
        bar->SetPos(percent);
        if (IPlugin* rate = FindNode(skin::kRate)) {
            rate->SetText((std::to_wstring(percent) + L"%").c_str());
        }
        if (IPlugin* layout = FindNode(skin::kProgressLayout)) {
            Plugin_Redraw(layout, 0);
        }
    }
    return 0;
}

LRESULT CNewBackUpDialog::OnKindEnded(WPARAM wParam, LPARAM lParam) {
    const int kind = static_cast<int>(wParam);
    const int state = static_cast<int>(lParam & 0xFF);
    const int total = static_cast<int>(lParam >> 8);
    const Row* row = RowOf(kind);
    if (!row) {
        return 0;
    }
    m_counts[kind] = total;
    if (row->label) {
        row->label->SetStyle(kRowLabelStyle);
        row->label->SetText(LoadResString(BackupRowTextId(kind, state)).c_str());
    }
    if (row->count && (state == kItemFailed || state == kItemCancelled)) {
        row->count->SetText(Fraction(0, total).c_str());
        row->count->SetStyle(kCountStyle);
    }
    if (row->cancel) {
        Plugin_SetVisible(row->cancel, 0);
    }
    Plugin_Redraw(m_pList, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Buttons

LRESULT CNewBackUpDialog::OnCloseClick(IPlugin*, int, int) {
    OnOK();
    return 0;
}

LRESULT CNewBackUpDialog::OnOpenFolderClick(IPlugin*, int, int) {
    const std::wstring folder = vexa::text::Utf8ToWide(
        std::filesystem::path(vexa::text::WideToUtf8(m_strPackagePath)).parent_path().string());
    if (m_openFolder) {
        m_openFolder(folder);
    }
    OnOK();
    return 0;
}

LRESULT CNewBackUpDialog::OnCancelKind(WPARAM kind, LPARAM) {
    if (kind < static_cast<WPARAM>(kBackupKindCount)) {
        m_cancel.Set(static_cast<int>(kind));
    }
    return 0;
}

LRESULT CNewBackUpDialog::OnRowClick(IPlugin* node, int, int) {
    for (const Row& row : m_rows) {
        if (row.cancel == node) {
            SendMessage(kCancelKindMessage, static_cast<WPARAM>(row.kind), 0);
            node->SetText(LoadResString(kCancellingText).c_str());
            node->SetDisabled(1);
        }
    }
    return 0;
}

LRESULT CNewBackUpDialog::OnCancelAllClick(IPlugin* node, int, int) {
    for (const Row& row : m_rows) {
        SendMessage(kCancelKindMessage, static_cast<WPARAM>(row.kind), 0);
        if (row.cancel) {
            Plugin_SetVisible(row.cancel, 0);
        }
    }
    node->SetDisabled(1);
    Plugin_Redraw(m_pRoot, 0);
    return 0;
}
