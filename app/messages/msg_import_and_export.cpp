/*
 * Reads message files into the phone and writes selected messages out to files, telling the user
 * the outcome in message boxes. An import checks the file on the calling thread, then hands the
 * records to a worker behind a modal progress dialog, and an ImportRun carries progress and stop
 * requests during the work and the counts after it. The counts are read only once the worker has
 * ended. An export first settles on a name through the save dialog's replace question, then writes
 * on the calling thread without a progress dialog.
 */
#include "app/messages/msg_import_and_export.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/messages/files/message_import.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/korlib.h"
#include "common/session.h"
#include "platform/base/text_convert.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/wnd.h"

using vexa::messages::ImportRun;
using vexa::messages::MessageSelection;

namespace {

// Ids in the string table. Some serve as titles and others as texts, and the texts handed to
// FormatNumbers need their "%d" fields in the order in which the numbers are passed.
constexpr UINT kImportFailedTitle = 282;
constexpr UINT kCancelledTitle = 292;
constexpr UINT kNoticeTitle = 330;
constexpr UINT kErrorTitle = 340;
constexpr UINT kImportTitle = 351;
constexpr UINT kCsvOpenFailed = 353;
constexpr UINT kNotSmsCsv = 354;
constexpr UINT kImportedAll = 356;
constexpr UINT kImportDoneTitle = 357;
constexpr UINT kCsvEmpty = 358;
constexpr UINT kExportTitle = 359;
constexpr UINT kExported = 361;
constexpr UINT kExportDoneTitle = 362;
constexpr UINT kExportFailed = 363;
constexpr UINT kImportingSms = 364;
constexpr UINT kImportedSome = 618;
constexpr UINT kReplaceQuestion = 1105;
constexpr UINT kMmsImportTitle = 1128;
constexpr UINT kImportingMms = 1129;
constexpr UINT kMmsImportedAll = 1130;
constexpr UINT kMmsImportedSome = 1131;
constexpr UINT kMmsImportCancelled = 1132;
constexpr UINT kWrongFileKind = 1133;
// Passed alone as the box type: no button bits are set, which in the Win32 flags means a single OK
// button beside the icon.
constexpr UINT kErrorIcon = 16;

// Offered for both opening and saving. It only narrows what the chooser lists; Import decides by
// the extension of the path it gets back.
const FileDialogFilter kFilter{L"CSV Files(*.csv),Mms Files(*.Mms)", L"*.csv;*.Mms"};

// The string-table text with its "%d" fields filled in order.
std::wstring FormatNumbers(UINT id, std::initializer_list<int> numbers) {
    // The search resumes behind the digits just inserted. With "%d done, %d left" and {7, 3}, the
    // first field becomes "7", from moves to 1, and the next find reaches the second field.
    // Numbers beyond the last field are dropped, and fields beyond the last number stay as they
    // are.
    std::wstring text = LoadResString(id);
    std::size_t from = 0;
    for (int number : numbers) {
        const std::size_t at = text.find(L"%d", from);
        if (at == std::wstring::npos) {
            break;
        }
        const std::wstring digits = std::to_wstring(number);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

// A result box: no parent, no line limit; the title from the string table (0: none).
int Show(UINT titleId, const std::wstring& text, UINT type = MB_OK) {
    const std::wstring title = titleId ? LoadResString(titleId) : std::wstring();
    return ShowMessageBox(title.c_str(), text.c_str(), type, nullptr, -1);
}

// Null when there is no bridge or the bridge has no session; callers must check before using it.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

// The extension of the path's file name, without its dot.
std::wstring ExtensionOf(const std::wstring& path) {
    // Cutting down to the file name first keeps a dot in a folder name from counting: "/v1.2/list"
    // gives an empty extension, "/v1.2/a.b.csv" gives "csv". The letter case is kept.
    const std::wstring name = std::filesystem::path(path).filename().wstring();
    const std::size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// Runs the work on a worker behind a cancellable progress dialog; the work ends the dialog.
void RunBehindProgress(UINT title, UINT remind,
                       const std::function<void(CVexaProgressDlg&)>& work) {
    // The dialog is declared before the task, so the task is destroyed first and its wait for the
    // worker is over before the dialog goes away. Swapping the two would let the worker use a dead
    // dialog. The work must call PostEnd on every path, since nothing else here ends the dialog.
    CVexaProgressDlg dlg(nullptr);
    dlg.m_strTitle = LoadResString(title);
    dlg.m_strRemind = LoadResString(remind);
    dlg.m_bCancellable = 1;
    WorkerTask task([&dlg, &work] {
        // The first progress goes to a dialog the user already sees.
        dlg.m_hReadyEvent.Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        work(dlg);
    });
    task.Start();
    dlg.DoModal();
}  // the task's end waits for the worker

// Wires the run to the dialog: progress against the total, and a stop when the user cancels
// or the phone goes away.
void Attach(ImportRun& run, CVexaProgressDlg& dlg, vexa::TSession& session, int total) {
    // These callbacks hold references to the dialog and the session, and the run outlives the
    // dialog. Once RunBehindProgress has returned, only the run's results may be used, not its
    // callbacks.
    run.progress = [&dlg, total](int processed) {
        dlg.SetProgress(static_cast<UINT>(processed), static_cast<UINT>(total), 1);
    };
    run.shouldStop = [&dlg, &session] {
        return dlg.m_bCancelRequested.load() || !session.IsConnected();
    };
}

void Repaint(CWnd* window) {
    if (window && window->GetSafeHwnd()) {
        window->Invalidate();
    }
}

}  // namespace

CFileDialogForMsgExport::CFileDialogForMsgExport(IMessageFileChooser& chooser,
                                                 const std::vector<MessageSelection>& selection)
    : chooser_(chooser), selection_(selection) {}

// Asks again for as long as the user declines to replace existing files. An empty path, meaning
// cancelled, leaves the loop without the file check.
std::wstring CFileDialogForMsgExport::DoModal() {
    for (;;) {
        const std::wstring path = chooser_.ChooseSaveFile(LoadResString(kExportTitle), kFilter);
        if (path.empty() || !OnFileNameOK(path)) {
            return path;
        }
    }
}

BOOL CFileDialogForMsgExport::OnFileNameOK(const std::wstring& path) {
    std::wstring existing;
    // The check covers the names the export would write for this selection, not the chosen path
    // itself, because one chosen name can lead to several files. The names found are joined one to
    // a line for the question.
    for (const std::wstring& name :
         vexa::messages::ExportFileNames(vexa::messages::ExportBasePath(path), selection_)) {
        if (std::filesystem::exists(vexa::text::WideToUtf8(name))) {
            existing += (existing.empty() ? L"" : L"\n") + name;
        }
    }
    if (existing.empty()) {
        return FALSE;
    }
    std::wstring question = LoadResString(kReplaceQuestion);
    const std::size_t at = question.find(L"%s");
    if (at != std::wstring::npos) {
        question.replace(at, 2, existing);
    }
    return Show(kExportTitle, question, MB_YESNO) == IDNO ? TRUE : FALSE;
}

CMsgImportAndExport::CMsgImportAndExport(IMessageFileChooser& chooser) : chooser_(chooser) {}

bool CMsgImportAndExport::Import(CWnd* parent) {
    const std::wstring path = chooser_.ChooseOpenFile(LoadResString(kImportTitle), kFilter);
    if (path.empty()) {
        return false;
    }
    Repaint(parent);
    // The spelling is compared exactly: "csv", "CSV" and "Mms" lead to an import, while anything
    // else, a missing extension included, gets the wrong-kind box and returns false.
    const std::wstring extension = ExtensionOf(path);
    if (extension == L"csv" || extension == L"CSV") {
        ImportSmsCsv(parent, path);
    } else if (extension == L"Mms") {
        ImportMms(path);
    } else {
        Show(0, LoadResString(kWrongFileKind));
        return false;
    }
    return true;
}

// Returns false when the import never starts: the file does not open, has no first line, lacks the
// expected columns or holds no records. Once the progress dialog has run the result is true, even
// if records failed or the user cancelled.
bool CMsgImportAndExport::ImportSmsCsv(CWnd*, const std::wstring& path) {
    CCsvFileReaderEx reader;
    if (!reader.SetFilePath(path)) {
        Show(kErrorTitle, LoadResString(kCsvOpenFailed));
        return false;
    }
    std::wstring header;
    if (!reader.GetNextLine(header)) {
        Show(kErrorTitle, LoadResString(kCsvEmpty));
        return false;
    }
    vexa::messages::SmsCsvColumns columns;
    if (!vexa::messages::LocateSmsCsvColumns(header, columns)) {
        Show(kImportFailedTitle, LoadResString(kNotSmsCsv));
        return false;
    }
    // Needed before the work starts, both as the full length of the progress bar and as the figure
    // the finished count is compared with.
    const int total = vexa::messages::CountSmsCsvRecords(reader);
    if (total == 0) {
        return false;
    }
    ImportRun run;
    RunBehindProgress(kImportTitle, kImportingSms, [&](CVexaProgressDlg& dlg) {
        dlg.SetProgress(0, static_cast<UINT>(total), 1);
        // Looked up on the worker when the work begins. Without a session or message system the
        // dialog ends at once and the run is left untouched, yet a result box still follows.
        vexa::TSession* session = CurrentSession();
        vexa::TShortMsgSystem* system = session ? session->GetShortMsgSystem() : nullptr;
        if (!system) {
            dlg.PostEnd(IDCANCEL);
            return;
        }
        Attach(run, dlg, *session, total);
        vexa::messages::ImportSmsCsvRecords(reader, columns, *system, run);
        dlg.PostEnd(run.stopped ? IDCANCEL : IDOK);
    });
    // The count is compared before the stop flag, so a stop that comes after the last record still
    // reports full success. Otherwise, with 10 records and 7 done, the text receives 7 and 3, and
    // only the title tells a cancelled run from one with failures.
    if (run.done == total) {
        Show(kImportDoneTitle, FormatNumbers(kImportedAll, {run.done}));
    } else {
        Show(run.stopped ? kCancelledTitle : kNoticeTitle,
             FormatNumbers(kImportedSome, {run.done, total - run.done}));
    }
    return true;
}

// Works like ImportSmsCsv, except that the record count comes from opening the file and that a
// cancelled run has a text of its own, naming just the number imported.
void CMsgImportAndExport::ImportMms(const std::wstring& path) {
    CPackageStream stream;
    std::uint32_t count = 0;
    if (!vexa::messages::OpenMmsFile(path, stream, count)) {
        Show(kErrorTitle, LoadResString(kImportFailedTitle));
        return;
    }
    ImportRun run;
    RunBehindProgress(kMmsImportTitle, kImportingMms, [&](CVexaProgressDlg& dlg) {
        dlg.SetProgress(0, count, 1);
        vexa::TSession* session = CurrentSession();
        vexa::TMediaMsgSystem* system = session ? session->GetMediaMsgSystem() : nullptr;
        if (!system) {
            dlg.PostEnd(IDCANCEL);
            return;
        }
        Attach(run, dlg, *session, static_cast<int>(count));
        vexa::messages::ImportMmsRecords(stream, count, *system, run);
        dlg.PostEnd(run.stopped ? IDCANCEL : IDOK);
    });
    const int all = static_cast<int>(count);
    // Completeness is tested first here too. With 5 messages and 3 done, a stopped run reports 3,
    // while a run that reached its end reports 3 and 2.
    if (run.done == all) {
        Show(0, FormatNumbers(kMmsImportedAll, {all}));
    } else if (run.stopped) {
        Show(0, FormatNumbers(kMmsImportCancelled, {run.done}));
    } else {
        Show(0, FormatNumbers(kMmsImportedSome, {run.done, all - run.done}));
    }
}

void CMsgImportAndExport::ExportSmsCSVAndMms(std::vector<MessageSelection> selection) {
    vexa::TSession* session = CurrentSession();
    // The file dialog keeps only a reference to the selection; the by-value parameter stays alive
    // for both the dialog and the export.
    const std::wstring path = CFileDialogForMsgExport(chooser_, selection).DoModal();
    if (path.empty() || !session) {
        return;
    }
    const vexa::messages::ExportResult result =
        vexa::messages::ExportMessages(selection, vexa::messages::ExportBasePath(path),
                                       session->GetShortMsgSystem(), session->GetMediaMsgSystem());
    // A failure replaces the whole summary, so no counts are shown for what may have been written
    // before it.
    if (result.failed) {
        Show(kErrorTitle, LoadResString(kExportFailed), kErrorIcon);
        return;
    }
    Show(kExportDoneTitle, FormatNumbers(kExported, {result.smsWritten, result.mmsWritten}));
}
