/*
 * Puts a notification-area icon and pop-up menus on top of QSystemTrayIcon and QMenu, and reports
 * the user's actions as window messages. Add stores where to report, and the handler it connects
 * reads that at each activation and posts the message. TrackPopupMenu instead blocks until the
 * menu closes and sends WM_COMMAND before it returns.
 */
#include "platform/ui/tray_icon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/ui/qt_text.h"
#include "platform/ui/wnd.h"

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() {
    Remove();
}

bool CTrayIcon::IsAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CTrayIcon::Add(HWND window, UINT id, UINT callbackMessage, const std::wstring& iconPath,
                    const std::wstring& tip) {
    if (!IsAvailable()) {
        return false;
    }
    // The handler below reads these members through `this` when it fires, so adding again
    // redirects the existing icon to the new window, id and message without a second connection.
    window_ = window;
    id_ = id;
    message_ = callbackMessage;
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             LPARAM mouse = 0;
                             if (reason == QSystemTrayIcon::DoubleClick) {
                                 mouse = WM_LBUTTONDBLCLK;
                             } else if (reason == QSystemTrayIcon::Context) {
                                 mouse = WM_RBUTTONUP;
                             } else {
                                 return;
                             }
                             PostMessage(window_, message_, id_, mouse);
                         });
    }
    icon_->setIcon(QIcon(vexa::ui::ToQString(iconPath)));
    icon_->setToolTip(vexa::ui::ToQString(tip));
    icon_->show();
    return true;
}

void CTrayIcon::Remove() {
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
}

bool CTrayIcon::IsShown() const {
    return icon_ && icon_->isVisible();
}

namespace {

void AddCommands(QMenu& menu, const std::vector<MenuCommand>& commands) {
    for (const MenuCommand& command : commands) {
        if (command.separator) {
            menu.addSeparator();
            continue;
        }
        // A command with items passes on only its text and greyed state; its id and check mark are
        // not used.
        if (!command.items.empty()) {
            QMenu* submenu = menu.addMenu(vexa::ui::ToQString(command.text));
            submenu->setEnabled(!command.disabled);
            AddCommands(*submenu, command.items);
            continue;
        }
        QAction* action = menu.addAction(vexa::ui::ToQString(command.text));
        // TrackPopupMenu reads the id back from the action's data.
        action->setData(command.id);
        action->setEnabled(!command.disabled);
        if (command.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

}  // namespace

UINT TrackPopupMenu(const std::vector<MenuCommand>& commands, POINT at, HWND window) {
    QMenu menu;
    AddCommands(menu, commands);
    const QAction* chosen = menu.exec(QPoint(at.x, at.y));
    if (!chosen) {
        return 0;
    }
    const UINT id = chosen->data().toUInt();
    // The handle is looked up after the menu has closed, because the window may have been
    // destroyed while it was open. A chosen id 0 is sent too, so only WM_COMMAND tells that choice
    // from a menu closed without one.
    if (CWnd* target = CWnd::FromHandle(window)) {
        target->SendMessage(WM_COMMAND, id, 0);
    }
    return id;
}
