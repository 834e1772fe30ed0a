// The completion pop-up of the recipient field: a small topmost list of the matching
// candidates (name and number) under the caret, shown without taking the activation. It runs
// its own loop while the user goes on typing in the field: Up and Down move the selection,
// Enter or a click on a row chooses, Esc, a click anywhere else or switching to another
// window closes it without a choice.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class CMessageAddrCtrl;

class CPopupContactWnd : public CWnd {
  public:
    static constexpr UINT kRefill = WM_USER + 1;  // 1025, posted: the ids changed
    static constexpr UINT kClose = WM_USER + 2;   // 1026, posted: close without a choice
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;
    static constexpr int kNameWidth = 60;
    static constexpr int kNumberWidth = 120;
    static constexpr int kRowHeight = 18;

    explicit CPopupContactWnd(const std::vector<int>& ids);
    ~CPopupContactWnd() override;

    // Shows the pop-up with its top-left corner at (x, y) on the screen and runs until it
    // closes; nothing happens unless the owner is a live window. Afterwards `name` and
    // `number` hold the choice (both empty when there was none).
    void Show(int y, CMessageAddrCtrl* owner, int x);
    // Takes new ids; the open pop-up refills its rows.
    void SetCandidates(const std::vector<int>& ids);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int SelectedRow() const { return selected_; }
    // The row at a client point; -1 where there is none.
    int RowAt(POINT client) const;

    std::wstring name;
    std::wstring number;
    bool done = false;

  protected:
    int OnCreate() override;
    void OnPaint(QPainter& painter) override;
    const MessageMap* GetMessageMap() const override;

  private:
    struct Row {
        std::wstring name;
        std::wstring number;
    };

    void FillRows();
    void Select(int row);
    void Choose(int row);
    int VisibleRows() const;
    LRESULT OnRefill(WPARAM, LPARAM);
    using CWnd::OnClose;  // the window's own close stays reachable beside the message's
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    std::vector<int> ids_;
    std::vector<Row> rows_;
    int selected_ = -1;
    int top_ = 0;
    CMessageAddrCtrl* owner_ = nullptr;
    CWnd* ownerParent_ = nullptr;
};
