// The running tasks of the task centre: one row per unfinished task with its type icon, name,
// size, type, progress and state; continue, stop and delete for the ticked rows, a delete
// button per row, the download folder, and the explanation of a refused install on hover.
#pragma once

#include <memory>

#include "app/apps/task/ui/task_list_wnd_base.h"

class CVexaRemindTextPopupWnd;

namespace vexa::task {

namespace doing_list_skin {
inline constexpr wchar_t kLayout[] = L"doing_task_list_wnd";
inline constexpr wchar_t kList[] = L"doing_task_listbox";
inline constexpr wchar_t kTemplate[] = L"doing_task_list_item_layout";
inline constexpr wchar_t kSelectAll[] = L"sel_all_checkbox";
inline constexpr wchar_t kOpenFolder[] = L"open_download_file_btn";
inline constexpr wchar_t kDelete[] = L"delete_btn";
inline constexpr wchar_t kContinue[] = L"continue_btn";
inline constexpr wchar_t kSuspend[] = L"suspend_btn";
inline constexpr wchar_t kRowBox[] = L"checkbox*";
inline constexpr wchar_t kRowDelete[] = L"single_delete_button*";
}  // namespace doing_list_skin

// The places of a running row's parts among its children.
enum DoingRowPart : int {
    kDoingBox = 0,
    kDoingIcon,
    kDoingName,
    kDoingSize,
    kDoingType,
    kDoingProgress,
    kDoingDelete,
    kDoingState,
    kDoingMark,
};

class CDoingTaskListWnd : public CTaskListWndBase {
  public:
    CDoingTaskListWnd();
    ~CDoingTaskListWnd() override;

    // 1 until the install place has been asked in this run.
    int m_nAskInstallPlace = 1;
    std::unique_ptr<CVexaRemindTextPopupWnd> m_pTip;

    void AddRow(TaskBase* task);

  protected:
    bool Wants(int event, int state) const override;
    LRESULT OnTaskEventMessage(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnListLoadedMessage(WPARAM wParam, LPARAM lParam) override;
    IPlugin* BoxOf(IPlugin* row) const override;
    IPlugin* MarkOf(IPlugin* row) const override;
    void EnableBatchButtons(bool enabled) override;

    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CDoingTaskListWnd> kEvents[];

    void OnTaskAdded(TaskBase* task);
    void RemoveRow(IPlugin* row);
    void ShowProgress(IPlugin* row, const TaskBase& task);
    void ShowState(IPlugin* row, const TaskBase& task);
    // Asks where apps go, once per run, while the setting wants it; false when the phone is
    // busy and the new task's event is dropped.
    bool AskInstallPlace();

    LRESULT OnItemClick(IPlugin*, int, int);
    LRESULT OnItemHover(IPlugin*, int, int);
    LRESULT OnSelectAll(IPlugin*, int, int);
    LRESULT OnOpenFolder(IPlugin*, int, int);
    LRESULT OnDeleteTicked(IPlugin*, int, int);
    LRESULT OnContinueTicked(IPlugin*, int, int);
    LRESULT OnSuspendTicked(IPlugin*, int, int);
    LRESULT OnRowDelete(IPlugin*, int, int);
    LRESULT OnRowBox(IPlugin*, int, int);
};

// Whether a row shows its state as a link with an explanation: a refused install whose code
// has one.
bool HasInstallErrorLink(const TaskBase& task);
// Opens the download folder with the desktop's file manager.
void OpenDownloadFolder();

}  // namespace vexa::task
