// The finished tasks of the task centre: one row per finished task with its type icon, name,
// version, size, type and completion time; delete the ticked records, or the records with
// their files, and open the download folder.
#pragma once

#include "app/apps/task/ui/task_list_wnd_base.h"

namespace vexa::task {

namespace done_list_skin {
inline constexpr wchar_t kLayout[] = L"done_task_wnd";
inline constexpr wchar_t kList[] = L"task_listbox";
inline constexpr wchar_t kTemplate[] = L"task_list_item_layout";
inline constexpr wchar_t kSelectAll[] = L"list_head_sel_checkbox";
inline constexpr wchar_t kDeleteRecord[] = L"delete_record_btn";
inline constexpr wchar_t kDeleteRecordFile[] = L"delete_record_file_btn";
inline constexpr wchar_t kOpenFolder[] = L"open_localfile_btn";
inline constexpr wchar_t kRowBox[] = L"sel_checkbox*";
}  // namespace done_list_skin

enum DoneRowPart : int {
    kDoneBox = 0,
    kDoneMark,
    kDoneIcon,
    kDoneName,
    kDoneVersion,
    kDoneSize,
    kDoneType,
    kDoneTime,
};

class CTaskCompleteWnd : public CTaskListWndBase {
  public:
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
    static const PluginEventEntry<CTaskCompleteWnd> kEvents[];

    // After a batch delete: the buttons off and the head box clear, when it was ticked.
    void ClearHeadBox();

    LRESULT OnItemClick(IPlugin*, int, int);
    LRESULT OnSelectAll(IPlugin*, int, int);
    LRESULT OnDeleteRecords(IPlugin*, int, int);
    LRESULT OnDeleteRecordsAndFiles(IPlugin*, int, int);
    LRESULT OnOpenFolder(IPlugin*, int, int);
    LRESULT OnRowBox(IPlugin*, int, int);
};

}  // namespace vexa::task
