// The transfer engine of the file manager window: import, export, paste by copy or cut and
// the download of one file for opening, each run by one worker behind a modal progress
// dialog that the worker ends with IDOK, IDCANCEL or WM_CLOSE.
#include <chrono>
#include <cwctype>
#include <memory>
#include <thread>

#include "app/files/ui/file_progress_dlg.h"
#include "app/files/ui/file_texts.h"
#include "app/files/ui/file_wnd.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/file_replace_wnd.h"
#include "app/ui/message_box.h"
#include "app/ui/shadow_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/file_system.h"
#include "outside/jotter/jotter.h"

namespace {

// The source label that RunTransfer hands to the device guard together with the line number.
constexpr wchar_t kGuardSource[] = L".\\File\\FileWnd";
constexpr auto kSettle = std::chrono::milliseconds(100);

// String ids for one kind of run: RunTransfer loads the first two before the dialog opens and
// reports one of the last two after it has closed.
struct RunTexts {
    unsigned title;
    unsigned remind;
    unsigned cancelled;
    unsigned failed;  // 0: none
};

// RunTransfer casts Kind to int for this call, so the case numbers must match the values of its
// enumerators. Any value outside 0 to 3 gets the texts of a download for opening.
RunTexts TextsOf(int kind) {
    using namespace files_text;
    switch (kind) {
        case 0:
            return {kImportTitle, kPreparingImport, kImportCancelled, kImportFailed};
        case 1:
            return {kExportTitle, kPreparingExport, kExportCancelled, kExportFailed};
        case 2:
            return {kCopyTitle, kPreparingCopy, kCopyCancelled, kCopyFailed};
        case 3:
            // A cut has no failure text, so RunTransfer shows no message of its own when one ends
            // without success and without a cancel.
            return {kCutTitle, kPreparingCut, kCutCancelled, 0};
        default:
            return {kExportTitle, kExportingForOpen, kExportCancelled, kExportFailed};
    }
}

// Each worker calls this first. Its thread starts before DoModal, so without the wait a fast
// worker could use or end a dialog whose window does not exist yet.
void WaitUntilUp(CFileProgressDlg& dlg) {
    dlg.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(kSettle);
}

void Report(unsigned textId) {
    ShowMessageBox(nullptr, LoadResString(textId).c_str(), MB_OK);
}

// Cuts after the last separator: with a slash, a/b.txt gives b.txt. A path without the separator
// comes back whole, and one that ends in it gives an empty name.
std::wstring NameAfter(wchar_t separator, const std::wstring& path) {
    const std::size_t at = path.rfind(separator);
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Compares without regard to case, one wide character at a time. The length test comes first and
// also keeps b[i] in range.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// Decimal kilobytes as a double, so that small files still add up: 1500 bytes count as 1.5.
double KilobytesOf(std::uint64_t bytes) {
    return static_cast<double>(bytes) / 1000;
}

}  // namespace

// ---- the frame of a run ----

bool CFileWnd::RunTransfer(Kind kind, CWnd* dialogParent,
                           const std::function<void(CFileProgressDlg&, RunState&)>& worker) {
    // The calling thread stays in here for the whole run. The worker holds the dialog and the
    // state by reference, so it has to be joined before the dialog is destroyed and the state is
    // read.
    int token = 0;
    // A refusal by the guard returns false before any dialog or thread exists; callers cannot tell
    // it from a failed or cancelled run.
    if (!BeginDeviceOperation(kGuardSource, __LINE__, token)) {
        return false;
    }
    const RunTexts texts = TextsOf(static_cast<int>(kind));
    RunState state;
    {
        CFileProgressDlg dlg(dialogParent);
        dlg.m_strTitle = LoadResString(texts.title);
        dlg.m_strRemind = LoadResString(texts.remind);
        dlg.m_bCancellable = 1;
        dlg.m_bCancelRequested = false;
        // A cancelled copy needs help from the window, because CopyItem gets no dialog through
        // which it could notice the request. OnCancelCleanup does that work.
        if (kind == Kind::Copy) {
            dlg.m_bNotifyCancel = 1;
            dlg.m_nCancelMessage = VM_FILE_CANCEL_CLEANUP;
        }
        // OnTransferProgress receives just the dialog as its user pointer and finds this window
        // through the owner.
        dlg.m_pRunOwner = this;
        // Set before the worker starts, because the message handlers ignore a dialog that differs
        // from this one.
        m_pRunDialog = &dlg;
        m_progressPosts = 0;
        {
            // The task has to start before DoModal, which blocks until the worker ends the dialog.
            WorkerTask task([&] { worker(dlg, state); });
            task.Start();
            dlg.DoModal();
            // The worker's last act was ending the dialog: the join does not wait on us.
        }
        // Messages posted by the worker may still be queued. With the pointer cleared, their
        // handlers return before they touch the destroyed dialog.
        m_pRunDialog = nullptr;
    }
    // A window that is closing (the phone went away) reports nothing more.
    if (!m_closing) {
        // Cancel goes before failure: a transfer stopped by a cancel can also leave succeeded
        // false, and the user should then read that it was cancelled.
        if (state.cancelled) {
            Report(texts.cancelled);
        } else if (!state.succeeded && texts.failed != 0) {
            Report(texts.failed);
        }
    }
    // The token is given back after the report, so the device operation also spans the message
    // box.
    EndDeviceOperation(token);
    // Both flags count, since a cancel can arrive while a record still completes: succeeded is
    // then true although the run was cancelled.
    return state.succeeded && !state.cancelled;
}

void CFileWnd::ImportPcFiles(const std::vector<std::wstring>& pcPaths) {
    FsItem* destination = ShownFolder();
    if (!destination || pcPaths.empty()) {
        return;
    }
    RunTransfer(Kind::Import, nullptr, [&](CFileProgressDlg& dlg, RunState& state) {
        TransferWorker(kTransferImport, dlg, {}, pcPaths, {}, destination, state);
    });
    UpdateButtons();
}

void CFileWnd::ExportSelection(const std::vector<int>& rows) {
    std::wstring folder;
    if (!m_desktop.chooseExportFolder || !m_desktop.chooseExportFolder(this, folder) ||
        folder.empty()) {
        return;
    }
    while (folder.size() > 1 && folder.back() == kLocalSeparator) {
        folder.pop_back();
    }
    std::vector<FsItem*> items;
    for (int row : rows) {
        if (FsItem* item = m_list ? ListCtrl().ItemAt(row) : nullptr) {
            items.push_back(item);
        }
    }
    RunTransfer(Kind::Export, nullptr, [&](CFileProgressDlg& dlg, RunState& state) {
        TransferWorker(kTransferExport, dlg, items, {}, folder, nullptr, state);
    });
}

// Checks the move under the model lock but shows a refusal after releasing it, so the lock is not
// held while the user reads. The result is 0 on every path.
LRESULT CFileWnd::OnPasteCut(WPARAM itemsParam, LPARAM destinationParam) {
    auto* items = reinterpret_cast<std::vector<FsItem*>*>(itemsParam);
    auto* destination = reinterpret_cast<FsItem*>(destinationParam);
    // The flag tells who owns the list of this one message. It is cleared at once, and for a
    // dropped list the unique_ptr frees it on every return; otherwise the list stays with its
    // sender.
    const bool dropped = m_droppedList;
    m_droppedList = false;
    std::unique_ptr<std::vector<FsItem*>> droppedItems(dropped ? items : nullptr);
    if (!items || !destination) {
        return 0;
    }
    std::wstring message;
    bool allowed = false;
    {
        auto lock = m_pModel->Lock();
        allowed = CheckMoveSelection(*items, destination, message);
    }
    if (!allowed) {
        ShowMessageBox(L"", message.c_str(), MB_OK, this);
        return 0;
    }
    if (!items->empty()) {
        // The worker is given its own copy of the pointers and does not depend on the list behind
        // the message.
        const std::vector<FsItem*> selection = *items;
        RunTransfer(Kind::Cut, nullptr, [&](CFileProgressDlg& dlg, RunState& state) {
            CutWorker(dlg, selection, destination, state);
        });
    }
    return 0;
}

// Unlike a cut, a copy is not checked by CheckMoveSelection, does not take over the list and makes
// this window the parent of the progress dialog.
LRESULT CFileWnd::OnPasteCopy(WPARAM itemsParam, LPARAM destinationParam) {
    auto* items = reinterpret_cast<std::vector<FsItem*>*>(itemsParam);
    auto* destination = reinterpret_cast<FsItem*>(destinationParam);
    if (!items || !destination) {
        return 0;
    }
    if (!items->empty()) {
        const std::vector<FsItem*> selection = *items;
        RunTransfer(Kind::Copy, this, [&](CFileProgressDlg& dlg, RunState& state) {
            CopyWorker(dlg, selection, destination, state);
        });
    }
    destination->loaded = true;
    return 0;
}

// Fills one work record by hand instead of building a queue. A negative row, a missing item or an
// empty path returns false without starting a run.
bool CFileWnd::DownloadForOpen(int row, const std::wstring& pcPath) {
    FsItem* item = row >= 0 && m_list ? ListCtrl().ItemAt(row) : nullptr;
    if (!item || pcPath.empty()) {
        return false;
    }
    tagTransportWork work;
    {
        // Path and size are copied out under the lock, so the worker needs no pointer into the
        // model's tree.
        auto lock = m_pModel->Lock();
        work.phonePath = item->GetPath();
        work.size = item->size;
    }
    work.pcPath = pcPath;
    // The root is the part before the last separator: C:\Tmp\a.txt gives C:\Tmp.
    work.pcRoot = pcPath.substr(0, pcPath.rfind(kLocalSeparator));
    work.direction = kTransferExport;
    work.isFolder = 0;
    return RunTransfer(Kind::Open, this, [&](CFileProgressDlg& dlg, RunState& state) {
        SingleTransferWorker(dlg, work, state);
    });
}

// ---- workers ----

void CFileWnd::PostItemStarted(CFileProgressDlg& dlg, unsigned textId, const std::wstring& name) {
    // The message carries a raw pointer to the text, and this function returns before the handler
    // reads it, so the shared pointer is passed along with the post. Text id 0, used for folders,
    // sends an empty text, which leaves the shown line unchanged.
    auto text = std::make_shared<std::wstring>(textId ? files_text::WithText(textId, name) : L"");
    ::PostMessage(GetSafeHwnd(), VM_FILE_ITEM_STARTED, reinterpret_cast<WPARAM>(&dlg),
                  reinterpret_cast<LPARAM>(text.get()), text);
}

void CFileWnd::DeletePartialImport(const std::wstring& phonePath) {
    // Only a file this run was writing goes: a folder, a target that was merged into or a
    // record that failed before any byte was written stays as it is.
    if (!m_recordWriting.exchange(false)) {
        return;
    }
    auto lock = m_pModel->Lock();
    if (vexa::TFileSystem* fs = m_pModel->FileSystem()) {
        fs->DeleteFile(phonePath.c_str());
    }
}

// Asks from the worker thread: the prompt is posted to the window, OnReplacePrompt shows it there,
// and this thread blocks on the event until the answer is written. Once an answer was given for
// all conflicts, later calls return it without asking.
int CFileWnd::AskReplace(CFileProgressDlg& dlg, int mode, const std::wstring& name, bool& askFlag,
                         int& remembered) {
    if (!askFlag) {
        return remembered;
    }
    dlg.ShowAround(false);
    // The handler writes into this local through a pointer, which stays valid because this thread
    // does not leave before the event is set.
    int answer = 0;
    auto request = std::make_shared<ReplacePromptRequest>();
    request->owner = dlg.GetSafeHwnd();
    request->mode = mode;
    request->answer = &answer;
    // Mode 1 shows the name in its question, cut to 256 characters; mode 2 does not use it.
    request->fileName = mode == 1 ? name.substr(0, 256) : L"";
    auto answered = std::make_shared<vexa::platform::Event>(vexa::platform::Event::ResetMode::Auto);
    struct Question {
        std::shared_ptr<ReplacePromptRequest> request;
        std::shared_ptr<vexa::platform::Event> answered;
    };
    // The post takes one owner but the message points at two objects, so both are bundled to stay
    // alive together.
    auto question = std::make_shared<Question>(Question{request, answered});
    // A failed post must not reach the Wait: no handler would set the event and the worker would
    // hang.
    if (!::PostMessage(GetSafeHwnd(), VM_FILE_REPLACE_PROMPT,
                       reinterpret_cast<WPARAM>(answered.get()),
                       reinterpret_cast<LPARAM>(request.get()), question)) {
        answer = kAnswerCancel;  // the window is gone: nobody can answer
    } else {
        answered->Wait();
    }
    dlg.ShowAround(true);
    // The result packs two things: above kAnswerForAll it holds for later conflicts too, and the
    // remainder is the choice. So kAnswerForAll + 1 turns asking off and remembers 1.
    if (answer > kAnswerForAll) {
        askFlag = false;
    }
    remembered = answer % kAnswerForAll;
    return remembered;
}

// The question of copy and cut. SendMessage returns when the window's thread has the answer, so no
// event or request object is needed. Callers release the model lock first, because this blocks for
// as long as the user thinks.
int CFileWnd::AskReplaceSent(CFileProgressDlg& dlg, bool& askFlag, int& remembered) {
    if (!askFlag) {
        return remembered;
    }
    dlg.ShowAround(false);
    const auto answer = static_cast<int>(::SendMessage(GetSafeHwnd(), VM_FILE_REPLACE_ASK, 0, 2));
    dlg.ShowAround(true);
    if (answer > kAnswerForAll) {
        askFlag = false;
    }
    remembered = answer % kAnswerForAll;
    return remembered;
}

// Builds the queue, checks the space for an import, then handles the records in order. Every way
// out posts exactly one end to the dialog as its last act; without it RunTransfer would stay in
// DoModal.
void CFileWnd::TransferWorker(int direction, CFileProgressDlg& dlg,
                              std::vector<FsItem*> exportItems,
                              std::vector<std::wstring> importPaths, std::wstring pcFolder,
                              FsItem* destination, RunState& state) {
    WaitUntilUp(dlg);
    TransportQueue queue;
    {
        auto lock = m_pModel->Lock();
        if (direction == kTransferExport) {
            m_pModel->BuildDownloadQueue(exportItems, pcFolder, queue);
        } else {
            m_pModel->BuildUploadQueue(importPaths, destination, queue);
        }
    }
    // Building the queue can take a while, so a cancel made meanwhile is honoured before the meter
    // starts.
    if (dlg.m_bCancelRequested) {
        state.cancelled = true;
        dlg.PostEnd(IDCANCEL);
        return;
    }
    double totalKilobytes = 0;
    for (const tagTransportWork& work : queue) {
        totalKilobytes += KilobytesOf(work.size);
    }
    m_meter.Start(static_cast<int>(queue.size()), totalKilobytes,
                  TransferMeter::kBatchBytesPerSample);
    if (direction == kTransferImport) {
        // The cast drops the fraction, so the check works in whole kilobytes: 1234567 bytes are
        // compared as 1234000.
        const auto needed = static_cast<std::uint64_t>(totalKilobytes) * 1000;
        std::uint64_t freeBytes = 0;
        {
            auto lock = m_pModel->Lock();
            freeBytes = destination->GetStorageFreeSpace();
        }
        if (freeBytes < needed) {
            dlg.ShowAround(false);
            m_pModel->NotifyError(kFsErrorNoSpace);
            // The dialog ends with IDCANCEL, but state.cancelled is not set, so RunTransfer treats
            // this as a failure.
            state.succeeded = false;
            dlg.PostEnd(IDCANCEL);
            return;
        }
    }
    dlg.SetProgress(0, 100, 0);
    dlg.SetTotalCount(static_cast<int>(queue.size()));
    // With no records the loop below would never set succeeded, so an empty run is marked as
    // successful here.
    if (queue.empty()) {
        state.succeeded = true;
        dlg.PostEnd(IDOK);
        return;
    }
    // Both live across the loop, so an answer given for all settles the conflicts of later records
    // as well.
    bool askFlag = true;
    int remembered = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (dlg.m_bCancelRequested) {
            state.cancelled = true;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        // A copy of the record: a new name for a file changes just this copy, while a folder's new
        // name goes into the queue.
        tagTransportWork work = queue[i];
        // Cleared for each record, so that progress of an earlier one cannot make
        // DeletePartialImport remove a target this record never wrote to.
        m_recordWriting = false;
        if (direction == kTransferExport) {
            const std::wstring name = NameAfter(L'/', work.phonePath);
            PostItemStarted(dlg, work.isFolder ? 0 : files_text::kExportingFile, name);
            if (CCommonUtil::FileExists(work.pcPath)) {
                const int answer = AskReplace(dlg, 2, name, askFlag, remembered);
                if (answer == kAnswerCancel) {
                    state.cancelled = true;
                    dlg.PostEnd(IDCANCEL);
                    return;
                }
                // An answer other than cancel or keep both leaves the path as it is, and the
                // download goes to the existing target.
                if (answer == kAnswerKeepBoth) {
                    const std::wstring newPath =
                        CCommonUtil::MakeUniqueFileName(work.pcPath, work.isFolder == 1);
                    if (work.isFolder) {
                        // Records below the folder carry its old name in their paths, so the
                        // rename has to run over the queue. The local copy is stale afterwards and
                        // is read again.
                        RenameInTransportQueue(queue, kTransferExport, work.pcPath,
                                               NameAfter(kLocalSeparator, newPath));
                        work = queue[i];
                    } else {
                        work.pcPath = newPath;
                    }
                }
            }
            state.succeeded = m_pModel->DownloadItem(&dlg, work);
        } else {
            PostItemStarted(dlg, work.isFolder ? 0 : files_text::kImportingFile,
                            NameAfter(kLocalSeparator, work.pcPath));
            // Phone paths split at the last slash: /DCIM/a.jpg gives the name a.jpg and the parent
            // /DCIM.
            const std::wstring name = NameAfter(L'/', work.phonePath);
            const std::wstring parentPath = work.phonePath.substr(0, work.phonePath.rfind(L'/'));
            FsItem* folder = nullptr;
            bool exists = false;
            {
                // Folder and name are looked up under one lock, so both answers describe the same
                // state of the model.
                auto lock = m_pModel->Lock();
                folder = m_pModel->FindFolder(work.destFolder, parentPath);
                exists = folder && folder->HasChildNamed(name);
            }
            if (!folder) {
                dlg.ShowAround(false);
                m_pModel->NotifyError(kFsErrorUnknown);
                state.succeeded = false;
                dlg.PostEnd(IDCANCEL);
                return;
            }
            // Tells UploadItem how to treat the target: 0 without a conflict, 1 to replace, 2 for
            // a copy under a new name.
            int mode = 0;
            if (exists) {
                const int answer = AskReplace(dlg, 2, name, askFlag, remembered);
                if (answer == kAnswerCancel) {
                    state.cancelled = true;
                    dlg.PostEnd(IDCANCEL);
                    return;
                }
                if (answer == kAnswerReplace) {
                    mode = 1;
                } else if (answer == kAnswerKeepBoth) {
                    mode = 2;
                    std::wstring newName;
                    {
                        auto lock = m_pModel->Lock();
                        newName = m_pModel->MakeCopyName(name, folder);
                    }
                    if (work.isFolder) {
                        RenameInTransportQueue(queue, kTransferImport, work.phonePath, newName);
                        work = queue[i];
                    } else {
                        work.phonePath = parentPath + L"/" + newName;
                    }
                }
            }
            state.succeeded = m_pModel->UploadItem(mode, &dlg, work);
        }
        // Tested before the result, because a cancel makes OnTransferProgress return false and the
        // record may then come back as failed.
        if (dlg.m_bCancelRequested) {
            state.cancelled = true;
            if (direction == kTransferImport && !work.isFolder) {
                DeletePartialImport(work.phonePath);
            }
            dlg.PostEnd(IDCANCEL);
            return;
        }
        // One failed record ends the run: later records are not tried, and those already
        // transferred stay.
        if (!state.succeeded) {
            if (direction == kTransferImport && !work.isFolder) {
                DeletePartialImport(work.phonePath);
            }
            dlg.PostClose();
            return;
        }
        m_meter.ItemDone();
    }
    dlg.PostEnd(IDOK);
}

// Copies within the phone. CopyItem reports no bytes to the dialog, so progress advances by whole
// records, and a cancel during a record is met by deleting the path published in
// m_pendingCopyPath.
void CFileWnd::CopyWorker(CFileProgressDlg& dlg, std::vector<FsItem*> items, FsItem* destination,
                          RunState& state) {
    WaitUntilUp(dlg);
    PastQueue queue;
    double totalKilobytes = 0;
    std::uint64_t freeBytes = 0;
    {
        auto lock = m_pModel->Lock();
        m_pModel->BuildPastQueue(items, destination, queue);
        freeBytes = destination->GetStorageFreeSpace();
    }
    for (const PastWork& work : queue) {
        totalKilobytes += KilobytesOf(static_cast<std::uint32_t>(work.size));
    }
    m_meter.Start(static_cast<int>(queue.size()), totalKilobytes,
                  TransferMeter::kBatchBytesPerSample);
    if (static_cast<std::uint64_t>(totalKilobytes) * 1000 > freeBytes) {
        dlg.ShowAround(false);
        m_pModel->NotifyError(kFsErrorNoSpace);
        state.succeeded = false;
        dlg.PostEnd(IDCANCEL);
        return;
    }
    dlg.SetTotalCount(static_cast<int>(queue.size()));
    bool askFlag = true;
    int remembered = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (dlg.m_bCancelRequested) {
            state.cancelled = true;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        PastWork work = queue[i];
        PostItemStarted(dlg, work.isFolder ? 0 : files_text::kCopyingFile, work.name);
        int mode = 0;
        bool intoOwnFolder = false;
        bool exists = false;
        FsItem* folder = nullptr;
        {
            auto lock = m_pModel->Lock();
            folder = m_pModel->FindFolder(work.destFolder, work.targetPath);
            if (!folder) {
                dlg.ShowAround(false);
                m_pModel->NotifyError(kFsErrorUnknown);
                state.succeeded = false;
                dlg.PostEnd(IDCANCEL);
                return;
            }
            // This is the folder that holds the item, not the item itself. If it is also the
            // target, the name is taken by the item being copied, so a new name is chosen without
            // asking.
            const FsItem* source = work.item ? work.item->parent : nullptr;
            intoOwnFolder = source && SamePath(source->GetPath(), folder->GetPath());
            exists = folder->HasChildNamed(work.name);
        }
        // Shared by the own-folder case and the keep-both answer. It works on mode and work of
        // this iteration by reference; for a folder the queue is renamed first, so that records
        // below it follow.
        auto keepBeside = [&] {
            mode = 2;
            std::wstring newName;
            {
                auto lock = m_pModel->Lock();
                newName = m_pModel->MakeCopyName(work.name, folder);
            }
            if (work.isFolder) {
                RenameInPastQueue(work.targetPath + L"/" + work.name, newName, queue);
                work = queue[i];
            } else {
                work.name = newName;
            }
        };
        if (intoOwnFolder) {
            keepBeside();
        } else if (exists) {
            const int answer = AskReplaceSent(dlg, askFlag, remembered);
            if (answer == kAnswerCancel) {
                state.cancelled = true;
                dlg.PostEnd(IDCANCEL);
                return;
            }
            if (answer == kAnswerReplace) {
                mode = 1;
            } else if (answer == kAnswerKeepBoth) {
                keepBeside();
            }
        }
        {
            // Published once the name is final; with the earlier name, a cancel after keep both
            // would delete the file that was already there. A folder publishes an empty path,
            // which OnCancelCleanup ignores.
            std::lock_guard lock(m_copyPathMutex);
            m_pendingCopyPath = work.isFolder ? L"" : work.targetPath + L"/" + work.name;
        }
        state.succeeded = m_pModel->CopyItem(work, mode);
        {
            // Withdrawn as soon as the call returns, so a cleanup that starts later finds no path.
            std::lock_guard lock(m_copyPathMutex);
            m_pendingCopyPath.clear();
        }
        if (dlg.m_bCancelRequested) {
            state.cancelled = true;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        m_meter.ItemDone();
        // The index starts at 0, so the first of four records shows 1 of 4.
        dlg.SetProgress(static_cast<UINT>(i + 1), static_cast<UINT>(queue.size()), 1);
    }
    dlg.PostEnd(IDOK);
}

// Moves within the phone, without a space check, and then removes the emptied source folders. A
// cancel is acted on between records: what has moved stays moved, and the folder removal is
// skipped.
void CFileWnd::CutWorker(CFileProgressDlg& dlg, std::vector<FsItem*> items, FsItem* destination,
                         RunState& state) {
    WaitUntilUp(dlg);
    if (dlg.m_bCancelRequested) {
        state.cancelled = true;
        dlg.PostEnd(IDCANCEL);
        return;
    }
    PastQueue queue;
    {
        auto lock = m_pModel->Lock();
        m_pModel->BuildPastQueue(items, destination, queue);
    }
    if (dlg.m_bCancelRequested) {
        state.cancelled = true;
        dlg.PostEnd(IDCANCEL);
        return;
    }
    double totalKilobytes = 0;
    for (const PastWork& work : queue) {
        totalKilobytes += KilobytesOf(static_cast<std::uint32_t>(work.size));
    }
    m_meter.Start(static_cast<int>(queue.size()), totalKilobytes,
                  TransferMeter::kBatchBytesPerSample);
    dlg.SetTotalCount(static_cast<int>(queue.size()));
    bool askFlag = true;
    int remembered = 0;
    std::vector<FsItem*> movedFolders;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (dlg.m_bCancelRequested) {
            state.cancelled = true;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        PastWork work = queue[i];
        PostItemStarted(dlg, work.isFolder ? 0 : files_text::kCuttingFile, work.name);
        FsItem* folder = nullptr;
        bool exists = false;
        {
            auto lock = m_pModel->Lock();
            folder = m_pModel->FindFolder(work.destFolder, work.targetPath);
            exists = folder && folder->HasChildNamed(work.name);
        }
        if (!folder) {
            dlg.ShowAround(false);
            m_pModel->NotifyError(kFsErrorUnknown);
            state.succeeded = false;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        int mode = 0;
        if (exists) {
            const int answer = AskReplaceSent(dlg, askFlag, remembered);
            if (answer == kAnswerCancel) {
                state.cancelled = true;
                dlg.PostEnd(IDCANCEL);
                return;
            }
            if (answer == kAnswerReplace) {
                mode = 1;
            } else if (answer == kAnswerKeepBoth) {
                mode = 2;
                std::wstring newName;
                {
                    auto lock = m_pModel->Lock();
                    newName = m_pModel->MakeCopyName(work.name, folder);
                }
                if (work.isFolder) {
                    RenameInPastQueue(work.targetPath + L"/" + work.name, newName, queue);
                    work = queue[i];
                } else {
                    work.name = newName;
                }
            }
        }
        // Source folders are just collected here, because records for their contents may still be
        // waiting in the queue.
        if (work.isFolder) {
            movedFolders.push_back(work.item);
        }
        state.succeeded = m_pModel->MoveItem(work, mode);
        m_meter.ItemDone();
        dlg.SetProgress(static_cast<UINT>(i + 1), static_cast<UINT>(queue.size()), 1);
    }
    // The emptied source folders go innermost first; one that still holds something stays.
    for (auto it = movedFolders.rbegin(); it != movedFolders.rend(); ++it) {
        // The reverse order relies on the queue naming a folder before its subfolders. With A and
        // A/B, B is deleted and detached first, so A is then found empty.
        FsItem* folder = *it;
        auto lock = m_pModel->Lock();
        if (!folder->folders.empty() || !folder->files.empty()) {
            continue;
        }
        if (m_pModel->DeleteOnPhone(folder)) {
            // The notice and the parent link still need the object, so delete comes last.
            // Detaching it first keeps a dangling pointer out of the parent.
            m_pModel->Notify(kFsEventFolderDeleted, folder);
            if (folder->parent) {
                folder->parent->RemoveChild(folder);
            }
            delete folder;
        } else {
            m_pModel->NotifyError(kFsErrorDelete);
        }
    }
    dlg.PostEnd(IDOK);
}

void CFileWnd::SingleTransferWorker(CFileProgressDlg& dlg, tagTransportWork work, RunState& state) {
    WaitUntilUp(dlg);
    m_meter.Start(1, static_cast<double>(work.size / 1000), TransferMeter::kFileBytesPerSample);
    if (CCommonUtil::FileExists(work.pcPath)) {
        // With a single file there is no later conflict, so these serve just to satisfy
        // AskReplace.
        bool askFlag = true;
        int remembered = 0;
        const int answer = AskReplace(dlg, 1, NameAfter(L'/', work.phonePath), askFlag, remembered);
        if (answer == kAnswerCancel) {
            state.cancelled = true;
            dlg.PostEnd(IDCANCEL);
            return;
        }
        if (answer == kAnswerKeepBoth) {
            work.pcPath = CCommonUtil::MakeUniqueFileName(work.pcPath, work.isFolder == 1);
        }
    }
    state.succeeded = m_pModel->DownloadItem(&dlg, work);
    if (dlg.m_bCancelRequested) {
        state.cancelled = true;
        dlg.PostEnd(IDCANCEL);
    } else if (!state.succeeded) {
        dlg.PostClose();
    } else {
        m_meter.ItemDone();
        dlg.PostEnd(IDOK);
    }
}

// ---- progress ----

bool CFileWnd::OnTransferProgress(std::int64_t total, std::int64_t done, void* user) {
    // The user pointer is the dialog that the worker passed to DownloadItem or UploadItem.
    // Returning false asks the transfer to stop; a missing dialog or owner lets it go on
    // unreported.
    auto* dlg = static_cast<CFileProgressDlg*>(user);
    if (!dlg) {
        return true;
    }
    if (dlg->m_bCancelRequested) {
        return false;
    }
    auto* window = static_cast<CFileWnd*>(dlg->m_pRunOwner);
    if (!window) {
        return true;
    }
    window->m_recordWriting = true;
    // The meter decides which calls are worth a message. The message carries no figures: the
    // handler reads the meter when it runs.
    if (window->m_meter.OnProgress(total, done)) {
        ++window->m_progressPosts;
        ::PostMessage(window->GetSafeHwnd(), VM_FILE_PROGRESS, reinterpret_cast<WPARAM>(dlg), 0);
    }
    return true;
}

LRESULT CFileWnd::OnProgressMessage(WPARAM dialog, LPARAM) {
    auto* dlg = reinterpret_cast<CFileProgressDlg*>(dialog);
    if (dlg != m_pRunDialog || !dlg) {
        return 0;  // a run that has ended
    }
    // A value above 100 leaves the dialog untouched and returns -1.
    unsigned percent = m_meter.Percent();
    if (percent > 100) {
        return -1;
    }
    if (m_meter.DoneItems() < m_meter.ItemCount() && percent == 100) {
        percent = 99;  // 100 shows only once the last record has ended
    }
    dlg->SetProgress(percent, 100, 0);
    // An empty estimate keeps the time shown before.
    if (const std::wstring left = m_meter.TimeLeft(); !left.empty()) {
        dlg->SetTimeLeft(left);
    }
    return 0;
}

LRESULT CFileWnd::OnItemStarted(WPARAM dialog, LPARAM textParam) {
    auto* dlg = reinterpret_cast<CFileProgressDlg*>(dialog);
    const auto* text = reinterpret_cast<const std::wstring*>(textParam);
    if (dlg != m_pRunDialog || !dlg) {
        return 0;
    }
    if (text && !text->empty()) {
        dlg->SetRemindText(*text);
    }
    // Counts finished records, so the start of the third one shows 2.
    dlg->SetDoneCount(m_meter.DoneItems());
    return 0;
}

// Meant to run while CopyWorker is still inside CopyItem. The path is copied under the mutex and
// the mutex released before the delete, so the worker is not held up by the phone.
LRESULT CFileWnd::OnCancelCleanup(WPARAM, LPARAM) {
    std::wstring path;
    {
        std::lock_guard lock(m_copyPathMutex);
        path = m_pendingCopyPath;
    }
    if (path.empty()) {
        return 0;
    }
    // Not through the model: the copy holds its lock while the phone copies.
    if (vexa::TFileSystem* fs = m_pModel->session ? m_pModel->FileSystem() : nullptr) {
        fs->DeleteFile(path.c_str());
    }
    return 0;
}

// ---- questions ----

int CFileWnd::RunReplaceWindow(CWnd* parent) {
    CFileReplaceWnd prompt(parent ? parent : this, LoadResString(files_text::kReplaceTitle).c_str(),
                           LoadResString(files_text::kReplaceTips).c_str(),
                           LoadResString(files_text::kReplaceContent).c_str());
    // The prompt gets this window's rectangle even when its parent is the progress dialog, which
    // is hidden meanwhile.
    GetWindowRect(&prompt.m_rcCenter);
    return static_cast<int>(prompt.DoModal());
}

// The window's half of AskReplace. A mode other than 1 or 2 asks nothing and answers 0.
LRESULT CFileWnd::OnReplacePrompt(WPARAM eventParam, LPARAM requestParam) {
    auto* answered = reinterpret_cast<vexa::platform::Event*>(eventParam);
    auto* request = reinterpret_cast<ReplacePromptRequest*>(requestParam);
    CWnd* owner = CWnd::FromHandle(request->owner);
    int answer = 0;
    if (request->mode == 1) {
        const std::wstring text =
            files_text::WithText(files_text::kFileExistsReplace, request->fileName);
        answer = ShowMessageBox(nullptr, text.c_str(), MB_YESNOCANCEL, owner);
    } else if (request->mode == 2) {
        answer = RunReplaceWindow(owner);
    }
    *request->answer = answer;
    // Must come after the answer is written: it wakes the worker, whose local answer may be gone
    // right afterwards.
    answered->Set();
    return 0;
}

// The choice travels back to AskReplaceSent as the result of SendMessage.
LRESULT CFileWnd::OnReplaceAsk(WPARAM, LPARAM mode) {
    return mode == 2 ? RunReplaceWindow(this) : 0;
}

LRESULT CFileWnd::OnShowError(WPARAM textId, LPARAM titleId) {
    if (!m_closing) {
        ShowMessageBoxById(static_cast<UINT>(titleId), static_cast<UINT>(textId), MB_OK);
    }
    return 0;
}
