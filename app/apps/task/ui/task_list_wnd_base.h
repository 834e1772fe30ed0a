// What the task centre's two lists share: they hear the task manager's events on any thread
// and post them to themselves, keep one cloned row per task, and tick rows one by one or all
// at once with a head box that enables their batch buttons.
#pragma once

#include <atomic>
#include <vector>

#include "app/apps/task/task_observer.h"
#include "app/ui/skinned_window.h"

namespace vexa::task {

// The messages the observer operations post: (event, task) and (LIST_LOADED, manager).
inline constexpr UINT kTaskEventMessage = WM_USER + 1;
inline constexpr UINT kTaskListLoadedMessage = WM_USER + 2;

class CTaskListWndBase : public CSkinWnd, public ITaskObserver {
  public:
    CTaskListWndBase();
    ~CTaskListWndBase() override;

    // Creates the list as a child of `parent` inside the host node.
    BOOL CreateIn(CWnd* parent, IPlugin* host, UINT id, bool visible);

    void OnTaskEvent(int event, TaskBase* task) override;
    void OnTaskListLoaded(int event, TaskManager* manager) override;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    IPlugin* m_pTemplate = nullptr;
    IPlugin* m_pHeadBox = nullptr;
    std::vector<IPlugin*> m_rows;
    IPlugin* m_pLastClicked = nullptr;

    // The row of the task, or null.
    IPlugin* FindRow(const TaskBase* task) const;
    static TaskBase* TaskOf(IPlugin* row);

  protected:
    // Whether an event of this task (read under its lock) belongs to this list.
    virtual bool Wants(int event, int state) const = 0;
    virtual LRESULT OnTaskEventMessage(WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnListLoadedMessage(WPARAM wParam, LPARAM lParam) = 0;
    // The row's check box and selection mark.
    virtual IPlugin* BoxOf(IPlugin* row) const = 0;
    virtual IPlugin* MarkOf(IPlugin* row) const = 0;
    virtual void EnableBatchButtons(bool enabled) = 0;

    // Clones the template at the row counter's index; the clone stays hidden.
    IPlugin* CloneRow();
    // Ticks or unticks a row; a ticked row marks its task selected, whatever ticked it.
    void TickRow(IPlugin* row, bool ticked);
    void DeleteRow(IPlugin* row);
    void Relayout();
    // A row's box changed: the head box and the buttons follow the ticked rows, then the
    // row's task follows its box and SELECTION_CHANGED goes out.
    void OnRowTicked(IPlugin* box);
    // The head box changed: every row takes its value and the manager selects all or none.
    void OnHeadTicked(bool ticked);
    // Shows the selection mark on the clicked row only, unless the click was on `except`.
    void OnRowClicked(IPlugin* row);
    std::vector<IPlugin*> TickedRows() const;

    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

    int m_nRowCounter = 0;

  private:
    LRESULT OnTaskEventDispatch(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLoadedDispatch(WPARAM wParam, LPARAM lParam);

    std::atomic<HWND> m_postTarget{nullptr};
};

}  // namespace vexa::task
