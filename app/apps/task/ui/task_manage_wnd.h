// The task centre window: the categories "正在进行" and "已完成" with their counts on the left
// and the running or the finished list on the right. Made hidden with the main window and
// shown from its task centre buttons; closing only hides it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/apps/task/task_observer.h"
#include "app/apps/task/ui/doing_task_list_wnd.h"
#include "app/apps/task/ui/task_complete_wnd.h"
#include "app/ui/skinned_window.h"

namespace vexa::task {

namespace manage_skin {
inline constexpr wchar_t kLayout[] = L"new_task_manage_wnd";
inline constexpr wchar_t kCategories[] = L"left_category_list";
inline constexpr wchar_t kCategoryTemplate[] = L"list_item_template";
inline constexpr wchar_t kRunningHost[] = L"curent_task_list_wndobj";
inline constexpr wchar_t kFinishedHost[] = L"finished_task_list_wndobj";
inline constexpr wchar_t kClose[] = L"wnd_close_btn";
inline constexpr wchar_t kMinimize[] = L"minimize_close_btn";
inline constexpr wchar_t kRunning[] = L"正在进行";
inline constexpr wchar_t kFinished[] = L"已完成";
}  // namespace manage_skin

class CTaskManageWnd : public CSkinDialog, public ITaskObserver {
  public:
    static constexpr UINT kFinishedListId = 1001;
    static constexpr UINT kRunningListId = 1002;

    explicit CTaskManageWnd(CWnd* parent = nullptr);
    ~CTaskManageWnd() override;

    void OnTaskEvent(int event, TaskBase* task) override;
    void OnTaskListLoaded(int event, TaskManager* manager) override;

    std::unique_ptr<CTaskCompleteWnd> m_pFinishedList;
    std::unique_ptr<CDoingTaskListWnd> m_pRunningList;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pCategories = nullptr;
    IPlugin* m_pRows[2] = {};
    IPlugin* m_pCurrentRow = nullptr;
    int m_nRunningCount = 0;
    int m_nFinishedCount = 0;

    // The text a category row shows: the name alone below 1, else "name(count)".
    static std::wstring CategoryText(const wchar_t* name, int count);

  protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CTaskManageWnd> kEvents[];

    void MarkCurrentRow();
    void ShowCounts();
    LRESULT OnTaskEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLoadedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCategoryClick(IPlugin*, int, int);
    LRESULT OnCloseButton(IPlugin*, int, int);
    LRESULT OnMinimizeButton(IPlugin*, int, int);

    std::atomic<HWND> m_postTarget{nullptr};
};

}  // namespace vexa::task
