// Input of the user for the tests of remote pages: an element of the page clicked with the
// mouse where the page shows it, delivered by the toolkit as a real click is.
#pragma once

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/web/script_wait.h"

namespace vexa::web::test {

// The script's value, waiting for it as the program's script calls do.
inline QVariant RunPageScript(QWebEngineView& view, const QString& script) {
    QVariant result;
    vexa::web::RunScriptAndWait(*view.page(), script, result);
    return result;
}

// Clicks the middle of the element with the id (scrolled into view first) with the left
// button; false when the page has no such element.
inline bool ClickElement(QWebEngineView& view, const QString& id) {
    const QVariantList box =
        RunPageScript(view, QStringLiteral("(function () { var e = document.getElementById('%1');"
                                           " if (!e) return [];"
                                           " e.scrollIntoView({block: 'center'});"
                                           " var r = e.getBoundingClientRect();"
                                           " return [r.left, r.top, r.width, r.height]; })()")
                                .arg(id))
            .toList();
    if (box.size() != 4) {
        return false;
    }
    const QPoint centre(static_cast<int>(box[0].toDouble() + box[2].toDouble() / 2),
                        static_cast<int>(box[1].toDouble() + box[3].toDouble() / 2));
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    return true;
}

}  // namespace vexa::web::test
