// Owned windows (internal to the window layer): a top-level window made with an owner (a
// window of ours that is not its parent) belongs to the owner's top-level window, as on
// Windows. It is transient for that window (on X11 the window manager keeps it above it and
// gives it no task bar entry), it comes above the owner whenever the owner is shown, raised
// or activated, it moves with the owner, and it is hidden while the owner is hidden or
// minimised and comes back with it.
#pragma once

#include <QPoint>

class QWidget;

namespace vexa::ui {

// The top-level window that owns `window`; null for a window without owner and for a window
// that is not one of ours (Qt's own pop-ups).
QWidget* OwnerOf(const QWidget* window);

// Before an owned window is shown: the owner has its native window and the owned one is
// transient for it.
void PrepareOwnedShow(QWidget* window);

// What an owner did, told to the windows it owns (and theirs, in turn).
void OwnerMoved(QWidget* owner, QPoint delta);
void OwnerHidden(QWidget* owner);
void OwnerShown(QWidget* owner);
void RaiseOwnedWindows(QWidget* owner);

// The program showed or hid the window itself: it no longer comes back with its owner.
void ForgetHiddenWithOwner(QWidget* window);

}  // namespace vexa::ui
