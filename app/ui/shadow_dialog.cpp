/*
 * Lays a translucent window around its owner and paints a skin picture into it, with the borders
 * at fixed size. AttachShadow creates and shows the window; OnCreate takes the first position and
 * loads the picture, and after that the window moves when FollowOwner is called. The owner is held
 * as a plain pointer, so it must outlive the shadow.
 */
#include "app/ui/shadow_dialog.h"

#include <QtWidgets/qdrawutil.h>
#include <QPainter>
#include <QPixmap>

#include "app/ui/dialog_templates.h"
#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/translucency.h"

namespace {

// The parts of the picture that keep their size: left 40, top 20, right 35, bottom 54.
const QMargins kCorners(40, 20, 35, 54);

}  // namespace

CShadowDialog::CShadowDialog(CWnd* owner)
    : CDialog(vexa::app::BindingTemplate(897), owner), owner_(owner) {}

// Each overhang is 10 pixels less than the matching border in kCorners, so the picture's fixed
// borders reach 10 pixels inside the owner's edges. An owner from 100, 100 to 500, 400 gives 70,
// 90 to 525, 444.
RECT CShadowDialog::ShadowRect(const RECT& owner) {
    return RECT{owner.left - 30, owner.top - 10, owner.right + 25, owner.bottom + 44};
}

void CShadowDialog::FollowOwner() {
    if (!GetSafeHwnd() || !owner_ || !owner_->GetSafeHwnd()) {
        return;
    }
    RECT owner{};
    owner_->GetWindowRect(&owner);
    const RECT shadow = ShadowRect(owner);
    SetWindowPos(nullptr, shadow.left, shadow.top, shadow.Width(), shadow.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int CShadowDialog::OnCreate() {
    FollowOwner();
    if (IStyle* style = vexa::app::AppStyle()) {
        const QString path =
            vexa::ui::ToQString(style->GetSkinFolder()) + QStringLiteral("/dialog_shadow.png");
        image_ = QImage(path);
        // A picture that fails to load is only logged; creation goes on and OnPaint then draws
        // nothing.
        if (image_.isNull()) {
            LOG_Error("[CShadowDialog] %s cannot be loaded.%s:%d", path.toUtf8().constData(),
                      __FILE__, __LINE__);
        }
    }
    return 0;
}

void CShadowDialog::OnDestroy() {
    CDialog::OnDestroy();
    image_ = QImage();
}

void CShadowDialog::OnSize(UINT, int, int) {
    Invalidate();
}

void CShadowDialog::OnPaint(QPainter& painter) {
    if (image_.isNull()) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const QPixmap picture = QPixmap::fromImage(image_);
    qDrawBorderPixmap(&painter, ToQRect(client), kCorners, picture, picture.rect(), kCorners);
}

std::unique_ptr<CShadowDialog> AttachShadow(CWnd* owner) {
    if (!owner || !owner->GetSafeHwnd() || !vexa::ui::PlatformSupportsTranslucency()) {
        return nullptr;
    }
    auto shadow = std::make_unique<CShadowDialog>(owner);
    // When Create fails the object is still returned, so a non-null result does not prove that a
    // window exists.
    if (shadow->Create(owner)) {
        shadow->ShowWindow(SW_SHOWNA);
        shadow->FollowOwner();
    }
    return shadow;
}
