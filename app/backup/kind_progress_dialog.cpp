/*
 * Shows one row per chosen kind while a worker runs, with its count, cancel button and outcome,
 * above a shared progress bar. Initialisation builds the rows and then posts a start message,
 * which leads to StartWork. The worker's reports don't touch the controls directly: they are
 * posted as window messages, whose handlers update the rows and the bar. Cancelling goes the other
 * way, through flags in m_cancel that the buttons set. Each way of closing handled here first
 * waits for the worker and then releases the staging folder.
 */
#include "app/backup/kind_progress_dialog.h"

#include <memory>

#include "app/backup/dialog_support.h"
#include "app/ui/common_util.h"
#include "app/ui/element_update.h"
#include "app/ui/string_table.h"
#include "platform/ui/geometry.h"

namespace skin = vexa::backup::progress_skin;
using namespace vexa::backup;

namespace {

constexpr wchar_t kLabelStyle[] = L"style_dialog_text";
constexpr wchar_t kLabelBusyStyle[] = L"style_dialog_green_text";
constexpr wchar_t kLabelFailedStyle[] = L"style_dialog_red_text";
constexpr wchar_t kCountStyle[] = L"style_small_font_center_align_text";
constexpr wchar_t kCountBusyStyle[] = L"style_small_green_font_center_align_text";
constexpr wchar_t kCountFailedStyle[] = L"style_small_red_font_center_align_text";

std::wstring Fraction(int done, int total) {
    return std::to_wstring(done) + L"/" + std::to_wstring(total);
}

}  // namespace

// The cloned rows share one cancel entry with a wildcard name, so OnRowCancelClick has to find out
// which row was clicked. Close and finish lead to the same handler. The null entry ends the table.
const PluginEventEntry<CKindProgressDialog> CKindProgressDialog::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CKindProgressDialog::OnCloseClick},
    {skin::kFinish, PLUGIN_EVENT_CLICK, &CKindProgressDialog::OnCloseClick},
    {skin::kOpenFolder, PLUGIN_EVENT_CLICK, &CKindProgressDialog::OnOpenFolderClick},
    {L"item_cancel*", PLUGIN_EVENT_CLICK, &CKindProgressDialog::OnRowCancelClick},
    {skin::kCancelAll, PLUGIN_EVENT_CLICK, &CKindProgressDialog::OnCancelAllClick},
    {nullptr, 0, nullptr},
};

// Bits outside kAllBackupKinds are dropped from the mask here, so later tests see known kinds
// only.
CKindProgressDialog::CKindProgressDialog(int kindMask, CWnd* parent)
    : CWorkerModalDialog(107, parent), m_nKindMask(kindMask & kAllBackupKinds) {}

// The worker reports through this object, so it must have ended before the members are destroyed.
CKindProgressDialog::~CKindProgressDialog() {
    m_worker.WaitPumping();
}

const MessageMap* CKindProgressDialog::GetMessageMap() const {
    static const MessageMap map{
        CWorkerModalDialog::GetMessageMap(),
        {OnMessage(kStartMessage, &CKindProgressDialog::OnStart),
         OnMessage(kFinishedMessage, &CKindProgressDialog::OnFinished),
         OnMessage(kCancelKindMessage, &CKindProgressDialog::OnCancelKind),
         OnMessage(kProgressMessage, &CKindProgressDialog::OnProgress),
         OnMessage(kKindEndedMessage, &CKindProgressDialog::OnKindEnded),
         OnMessage(vexa::app::kElementUpdateMessage, &CKindProgressDialog::OnElementUpdate)}};
    return &map;
}

std::wstring CKindProgressDialog::InitialCount(int) const {
    return {};
}

BOOL CKindProgressDialog::OnInitDialog() {
    CWorkerModalDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        // Leaving here means the start message is never posted, so no work begins without a
        // layout.
        return FALSE;
    }
    // An empty title leaves the text of the layout in place.
    if (const std::wstring title = Title(); !title.empty()) {
        m_pRoot->SetText(title.c_str());
    }
    m_pList = FindNode(skin::kList);
    m_pStatus = FindNode(skin::kStatus);
    m_pCancelAll = FindNode(skin::kCancelAll);
    AddRows();
    // The window grows by kRowHeight for each row made, so AddRows has to run before this; three
    // rows add three times kRowHeight.
    const int height = m_pRoot->GetHeight() + kRowHeight * static_cast<int>(m_rows.size());
    MoveWindow(CenteredRect(ReferenceRect(nullptr), m_pRoot->GetWidth(), height));
    AttachShadow();
    // Posted rather than called, so that StartWork runs from the message loop after
    // initialisation, when the rows and node pointers are set.
    PostMessage(kStartMessage, 0, 0);
    return TRUE;
}

// Clones the template once for each kind that is in the mask and passes HasRow, in display order.
// A kind whose clone fails gets no row but stays in the mask, so code that looks up a row must
// cope with null.
void CKindProgressDialog::AddRows() {
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    if (!rowTemplate || !m_pList) {
        return;
    }
    for (const int kind : kBackupKindOrder) {
        if (!(m_nKindMask & KindBit(kind)) || !HasRow(kind)) {
            continue;
        }
        IPlugin* row = Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(),
                                    static_cast<int>(m_rows.size()));
        if (!row) {
            continue;
        }
        Row entry;
        entry.kind = kind;
        // The parts are found by position: the label is the template's first child, the cancel
        // button its last, and the count stands just before the button. Reordering the template's
        // children breaks this.
        entry.label = row->GetFirstChild();
        entry.cancel = row->GetLastChild();
        entry.count = entry.cancel ? entry.cancel->GetPrevSibling() : nullptr;
        if (entry.label) {
            entry.label->SetText(LoadResString(KindLabelId(kind)).c_str());
        }
        if (entry.count) {
            entry.count->SetText(InitialCount(kind).c_str());
        }
        Plugin_SetClonedVisible(row, 1);
        m_rows.push_back(entry);
    }
    m_pList->RelayoutItems();
}

// Returning TRUE ends the handling of the key here, so Enter, Escape and Alt+F4 never reach the
// base class and can't close the dialog.
BOOL CKindProgressDialog::PreTranslateMessage(MSG* msg) {
    if (IsClosingKey(*msg)) {
        return TRUE;
    }
    return CWorkerModalDialog::PreTranslateMessage(msg);
}

LRESULT CKindProgressDialog::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CKindProgressDialog>(*this, kEvents, node, args);
}

// Null for a kind without a row. The pointer leads into m_rows and would dangle if the vector
// grew, so rows must not be added once the worker reports.
const CKindProgressDialog::Row* CKindProgressDialog::RowOf(int kind) const {
    for (const Row& row : m_rows) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

void CKindProgressDialog::ShowNode(const wchar_t* name, bool show) {
    if (IPlugin* node = FindNode(name)) {
        Plugin_SetVisible(node, show ? 1 : 0);
    }
}

void CKindProgressDialog::SetNodeText(const wchar_t* name, const std::wstring& text) {
    if (IPlugin* node = FindNode(name)) {
        node->SetText(text.c_str());
    }
}

void CKindProgressDialog::EnableNode(const wchar_t* name, bool enable) {
    if (IPlugin* node = FindNode(name)) {
        node->SetDisabled(enable ? 0 : 1);
    }
}

// False when there are no rows, so an empty list doesn't count as cancelled.
bool CKindProgressDialog::EveryRowCancelled() const {
    bool any = false;
    for (const Row& row : m_rows) {
        if (!m_cancel.IsSet(row.kind)) {
            return false;
        }
        any = true;
    }
    return any;
}

LRESULT CKindProgressDialog::OnStart(WPARAM, LPARAM) {
    StartWork();
    return 0;
}

LRESULT CKindProgressDialog::OnFinished(WPARAM result, LPARAM) {
    // The message may arrive while the worker is still returning from its body; joining first lets
    // WorkFinished run with no worker active.
    m_worker.WaitPumping();
    WorkFinished(result);
    return 0;
}

// The worker may still be using the staging folder, so the wait has to come before the release.
void CKindProgressDialog::RemoveStaging() {
    m_worker.WaitPumping();
    m_staging.reset();
}

void CKindProgressDialog::OnOK() {
    RemoveStaging();
    CWorkerModalDialog::OnOK();
}

void CKindProgressDialog::OnCancel() {
    RemoveStaging();
    CWorkerModalDialog::OnCancel();
}

void CKindProgressDialog::EndFailed() {
    RemoveStaging();
    EndDialog(kFailedResult);
}

// ---------------------------------------------------------------------------------------
// What the worker reports

void CKindProgressDialog::PostUpdate(IPlugin* node, int operation, int argument,
                                     const std::wstring& text) {
    // The message carries only a raw address, so the owning pointer is handed to PostWhenOpen
    // along with it; the same holds for PostProgress.
    auto update = std::make_shared<vexa::app::ElementUpdate>(
        CCommonUtil::MakeElementUpdate(node, operation, argument, text));
    PostWhenOpen(vexa::app::kElementUpdateMessage, reinterpret_cast<WPARAM>(update.get()), 0,
                 update);
}

void CKindProgressDialog::PostProgress(IPlugin* countNode, int done, int total) {
    ++m_progressPosts;
    auto progress = std::make_shared<Progress>(Progress{done, total});
    PostWhenOpen(kProgressMessage, reinterpret_cast<WPARAM>(countNode),
                 reinterpret_cast<LPARAM>(progress.get()), progress);
}

void CKindProgressDialog::KindStarted(int kind, int total) {
    PostUpdate(m_pStatus, vexa::app::kSetElementText, 0,
               LoadResString(RowTextId(kind, kItemRunning)));
    const Row* row = RowOf(kind);
    // Without a row the count node is null, and OnProgress then moves only the bar.
    PostProgress(row ? row->count : nullptr, 0, total);
}

void CKindProgressDialog::KindProgress(int kind, int done, int total) {
    const Row* row = RowOf(kind);
    PostProgress(row ? row->count : nullptr, done, total);
}

// Packs two values into one parameter: the state in the low 8 bits, the total above them. A total
// of 300 is stored as 76800 plus the state, and OnKindEnded shifts it back to 300. The state must
// therefore stay below 256.
void CKindProgressDialog::KindEnded(int kind, int state, int total) {
    PostWhenOpen(kKindEndedMessage, static_cast<WPARAM>(kind),
                 static_cast<LPARAM>(state) | (static_cast<LPARAM>(total) << 8));
}

void CKindProgressDialog::PackingStarted() {
    PostUpdate(m_pStatus, vexa::app::kSetElementText, 0, LoadResString(PackageTextId()));
}

void CKindProgressDialog::PackingProgress(int done, int total) {
    PostProgress(nullptr, done, total);
}

LRESULT CKindProgressDialog::OnElementUpdate(WPARAM wParam, LPARAM) {
    vexa::app::ApplyElementUpdate(*reinterpret_cast<const vexa::app::ElementUpdate*>(wParam),
                                  m_pRoot);
    return 0;
}

// Updates the row's count and label when a count node is given, then the shared bar. Equal numbers
// count as not busy, so a kind of 0 items shows "0/0" in the normal style at once.
LRESULT CKindProgressDialog::OnProgress(WPARAM wParam, LPARAM lParam) {
    const auto* progress = reinterpret_cast<const Progress*>(lParam);
    if (auto* count = reinterpret_cast<IPlugin*>(wParam)) {
        count->SetText(Fraction(progress->done, progress->total).c_str());
        const bool busy = progress->done != progress->total;
        count->SetStyle(busy ? kCountBusyStyle : kCountStyle);
        if (IPlugin* label = count->GetPrevSibling()) {
            label->SetStyle(busy ? kLabelBusyStyle : kLabelStyle);
        }
        Plugin_Redraw(count, 0);
    }
    // Guards the division below; a kind without items leaves the bar where it was.
    if (progress->total <= 0) {
        return 0;
    }
    // Widened before multiplying so that large counts don't overflow an int. The division rounds
    // down: 3 of 7 gives 42, and 100 appears only when done reaches the total.
    const int percent =
        static_cast<int>(static_cast<long long>(progress->done) * 100 / progress->total);
    IPlugin* bar = FindNode(skin::kBar);
    // Many reports fall on the same percentage; with 1000 items about ten share each value, and
    // only the first of them redraws the bar.
    if (bar && bar->GetPos() != percent) {
        bar->SetPos(percent);
        SetNodeText(skin::kRate, std::to_wstring(percent) + L"%");
        if (IPlugin* layout = FindNode(skin::kProgressLayout)) {
            Plugin_Redraw(layout, 0);
        }
    }
    return 0;
}

LRESULT CKindProgressDialog::OnKindEnded(WPARAM wParam, LPARAM lParam) {
    const int kind = static_cast<int>(wParam);
    const int state = static_cast<int>(lParam & 0xFF);
    const int total = static_cast<int>(lParam >> 8);
    const Row* row = RowOf(kind);
    if (!row) {
        return 0;
    }
    // A cancelled kind is shown like a failed one. Its count falls back to zero, so one stopped at
    // 5 of 20 ends as "0/20", while a finished kind keeps its last count.
    const bool failed = state == kItemFailed || state == kItemCancelled;
    if (row->label) {
        row->label->SetStyle(failed && RedFailures() ? kLabelFailedStyle : kLabelStyle);
        row->label->SetText(LoadResString(RowTextId(kind, state)).c_str());
    }
    if (row->count && failed) {
        row->count->SetText(Fraction(0, total).c_str());
        row->count->SetStyle(RedFailures() ? kCountFailedStyle : kCountStyle);
    }
    if (row->cancel) {
        Plugin_SetVisible(row->cancel, 0);
    }
    Plugin_Redraw(m_pList, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Buttons

LRESULT CKindProgressDialog::OnCloseClick(IPlugin*, int, int) {
    OnOK();
    return 0;
}

LRESULT CKindProgressDialog::OnOpenFolderClick(IPlugin*, int, int) {
    OnOpenFolder();
    return 0;
}

LRESULT CKindProgressDialog::OnCancelKind(WPARAM kind, LPARAM) {
    // WPARAM is unsigned, so a negative kind turns into a huge number and is rejected by this one
    // test too.
    if (kind < static_cast<WPARAM>(kBackupKindCount)) {
        m_cancel.Set(static_cast<int>(kind));
    }
    return 0;
}

LRESULT CKindProgressDialog::OnRowCancelClick(IPlugin* node, int, int) {
    for (const Row& row : m_rows) {
        if (row.cancel == node) {
            // SendMessage returns after OnCancelKind has run, so the flag is already set when the
            // button changes its text. The button is then disabled against a second click, and
            // OnKindEnded hides it once the kind has ended.
            SendMessage(kCancelKindMessage, static_cast<WPARAM>(row.kind), 0);
            node->SetText(LoadResString(kCancellingText).c_str());
            node->SetDisabled(1);
        }
    }
    return 0;
}

// Sets the flag of each kind that has a row, including those already ended, and hides the row
// buttons since nothing is left to cancel singly. The worker is not waited for here; the outcomes
// still arrive through OnKindEnded.
LRESULT CKindProgressDialog::OnCancelAllClick(IPlugin* node, int, int) {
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
