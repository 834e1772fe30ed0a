// A layout bound to a window: the root node over the window's widget, the window's focus
// node, and the way node events reach the window. It lives as a child object of the window's
// widget and dissolves when the window is destroyed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "outside/qorvel/skin.h"
#include "platform/ui/window_types.h"

class QWidget;

namespace qorvel {

class Node;

class Binding : public QObject {
  public:
    Binding(HWND window, QWidget* windowWidget, std::shared_ptr<const Skin> skin);
    ~Binding() override;

    // Builds the layout's node tree; false when a node cannot be built.
    bool Build(const NodeSpec& layout);

    HWND Window() const { return window_; }
    QWidget* WindowWidget() const { return windowWidget_; }
    const Skin& GetSkin() const { return *skin_; }
    Node* Root() const { return root_; }
    // False once the window is gone: nodes then report nothing.
    bool Alive() const { return alive_ && windowWidget_; }

    Node* FocusNode() const { return focus_; }
    void SetFocusNode(Node* node);

    LRESULT Raise(Node* node, int code, int value1, int value2);

    // The pointer rests on a node: PLUGIN_EVENT_HOVER after a short pause.
    void StartHover(Node* node);
    void StopHover(Node* node);

    // The binding of a window, or null.
    static Binding* Of(HWND window);
    // Ends the binding of the window, if any (the window is bound again or destroyed).
    static void Unbind(HWND window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Dissolve();
    void FitRootToWindow();

    HWND window_;
    QPointer<QWidget> windowWidget_;
    std::shared_ptr<const Skin> skin_;
    QPointer<Node> root_;
    QPointer<Node> focus_;
    QPointer<Node> hoverNode_;
    QTimer hoverTimer_;
    bool alive_ = true;
    bool forwardingWheel_ = false;
};

}  // namespace qorvel
