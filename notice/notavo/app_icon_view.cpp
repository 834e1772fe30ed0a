/*
 * Create loads the picture once and OnPaint scales it to the client area at each paint, without
 * keeping its proportions.
 */
#include "notice/notavo/app_icon_view.h"

#include <QPainter>

#include "platform/base/text_convert.h"

BOOL CAppIconView::Create(const RECT& rect, CWnd* parent, const std::wstring& path) {
    // An empty path or a failed load leaves the image null. The window is still created, and the
    // result tells only about the window.
    if (!path.empty()) {
        image_.load(QString::fromStdString(vexa::text::WideToUtf8(path)));
    }
    return CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, 0);
}

void CAppIconView::OnPaint(QPainter& painter) {
    if (image_.isNull()) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, client.right - client.left, client.bottom - client.top), image_);
}
