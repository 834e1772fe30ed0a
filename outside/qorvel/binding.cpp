/*
 * Ties one node tree to one window through a table keyed by window handle. The constructor
 * registers the binding and filters the window widget's events; Build then creates the root, after
 * which resizes go down to the root and wheel input goes to the focus node. Node events travel the
 * other way, through Raise to the window widget. Dissolve cuts all these ties at once, while the
 * objects themselves may live on until their deferred deletion.
 */
#include "outside/qorvel/binding.h"

#include <QCoreApplication>
#include <QHash>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include "outside/qorvel/node.h"
#include "platform/ui/window_bridge.h"

namespace qorvel {

namespace {

constexpr int kHoverDelayMs = 400;

// The table owns nothing: a binding deleted with its parent widget simply reads as null here.
QHash<HWND, QPointer<Binding>>& Bindings() {
    static QHash<HWND, QPointer<Binding>> bindings;
    return bindings;
}

}  // namespace

Binding::Binding(HWND window, QWidget* windowWidget, std::shared_ptr<const Skin> skin)
    : QObject(windowWidget), window_(window), windowWidget_(windowWidget), skin_(std::move(skin)) {
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverDelayMs);
    QObject::connect(&hoverTimer_, &QTimer::timeout, this, [this] {
        if (Node* node = hoverNode_.data(); node && Alive()) {
            node->Raise(PLUGIN_EVENT_HOVER);
        }
    });
    windowWidget->installEventFilter(this);
    // insert replaces an entry with the same handle, so an earlier binding has to be unbound first
    // or it would go on filtering the widget unseen.
    Bindings().insert(window, this);
}

Binding::~Binding() {
    // Deletion can be deferred until a newer binding holds the same handle; that entry must stay.
    if (Bindings().value(window_) == this) {
        Bindings().remove(window_);
    }
}

// On failure the binding stays registered with a null root, and the caller has to unbind it.
bool Binding::Build(const NodeSpec& layout) {
    Node* root = Node::Build(layout, this, nullptr, windowWidget_);
    if (!root) {
        return false;
    }
    root_ = root;
    // The root starts at its own size; the window then takes it and the root follows the
    // window from there on.
    root->Place(QRect(QPoint(0, 0), QSize(layout.Attribute(QStringLiteral("width")).toInt(),
                                          layout.Attribute(QStringLiteral("height")).toInt())));
    if (layout.Attribute(QStringLiteral("fill")) == QLatin1String("1")) {
        FitRootToWindow();
    }
    root->show();
    return true;
}

void Binding::FitRootToWindow() {
    if (root_ && windowWidget_) {
        root_->Place(QRect(QPoint(0, 0), windowWidget_->size()));
    }
}

// A null node clears the focus node without moving Qt's keyboard focus. A node that refuses
// keyboard focus is still remembered and can receive forwarded wheel input.
void Binding::SetFocusNode(Node* node) {
    focus_ = node;
    if (node && node->focusPolicy() != Qt::NoFocus) {
        node->setFocus(Qt::OtherFocusReason);
    }
}

LRESULT Binding::Raise(Node* node, int code, int value1, int value2) {
    if (!Alive()) {
        return 0;
    }
    // args lives in this stack frame, so a receiver may use the pointer only during the call.
    PluginEventArgs args{code, value1, value2};
    return vexa::ui::bridge::SendToWindowWidget(
        windowWidget_, WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(static_cast<IPlugin*>(node)),
        reinterpret_cast<LPARAM>(&args));
}

void Binding::StartHover(Node* node) {
    hoverNode_ = node;
    hoverTimer_.start();
}

void Binding::StopHover(Node* node) {
    // If another node has already started its hover, a late stop from the previous one must not
    // cancel it.
    if (hoverNode_ == node) {
        hoverNode_ = nullptr;
        hoverTimer_.stop();
    }
}

Binding* Binding::Of(HWND window) {
    Binding* binding = Bindings().value(window).data();
    return binding && binding->Alive() ? binding : nullptr;
}

void Binding::Unbind(HWND window) {
    if (Binding* binding = Bindings().value(window).data()) {
        // Dissolving first frees the table entry, so a new binding can be made at once. Deletion
        // is deferred because the call may come from inside a handler of one of these nodes.
        binding->Dissolve();
        if (binding->root_) {
            binding->root_->hide();
            binding->root_->deleteLater();
        }
        binding->deleteLater();
    }
}

void Binding::Dissolve() {
    alive_ = false;
    hoverTimer_.stop();
    if (windowWidget_) {
        windowWidget_->removeEventFilter(this);
    }
    if (Bindings().value(window_) == this) {
        Bindings().remove(window_);
    }
}

bool Binding::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowWidget_ || !alive_) {
        return false;
    }
    if (event->type() == vexa::ui::bridge::kWindowDestroyedEvent) {
        Dissolve();
        return false;
    }
    switch (event->type()) {
        case QEvent::Resize:
            FitRootToWindow();
            break;
        case QEvent::Wheel:
            // Wheel input that no node took goes to the focus node.
            if (Node* focus = focus_.data();
                !forwardingWheel_ && focus && focus->isVisible() && focus->TakesWheel()) {
                forwardingWheel_ = true;
                auto* wheel = static_cast<QWheelEvent*>(event);
                QWheelEvent forwarded(focus->mapFromGlobal(wheel->globalPosition()),
                                      wheel->globalPosition(), wheel->pixelDelta(),
                                      wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                      wheel->phase(), wheel->inverted());
                QCoreApplication::sendEvent(focus, &forwarded);
                forwardingWheel_ = false;
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace qorvel
