// The drop shadow of the skinned dialogs: a translucent window a little larger than its
// dialog that shows the skin's "dialog_shadow.png" in nine slices, lets the mouse through and
// follows the dialog.
#pragma once

#include <QImage>

#include <memory>

#include "platform/ui/dialog.h"

class CShadowDialog : public CDialog {
  public:
    explicit CShadowDialog(CWnd* owner);

    // Moves the shadow to the owner's window rectangle moved 30 pixels left and 10 up and made
    // 55 pixels wider and 54 higher.
    void FollowOwner();
    // The shadow's rectangle for an owner's window rectangle.
    static RECT ShadowRect(const RECT& owner);
    bool HasImage() const { return !image_.isNull(); }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint(QPainter& painter) override;

  private:
    CWnd* owner_;
    QImage image_;
};

// Creates a shown shadow for the owner, which keeps it and destroys it; null where the
// platform cannot show translucent windows (an opaque shadow would hide what lies below).
std::unique_ptr<CShadowDialog> AttachShadow(CWnd* owner);
