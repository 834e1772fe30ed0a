#include "platform/web/remote_html_view.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include "platform/web/bridge_dispatch.h"
#include "platform/web/browser_keys.h"
#include "platform/web/web_environment.h"

namespace vexa::web {

namespace {

class RemotePage : public QWebEnginePage {
  public:
    RemotePage(std::function<bool(const std::wstring&)>& filter,
               std::function<bool(const std::wstring&, bool)>& requestFilter, QObject* parent)
        : QWebEnginePage(RemoteProfile(), parent), filter_(filter), requestFilter_(requestFilter) {
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        // A page whose certificate does not check out is not shown.
        connect(this, &QWebEnginePage::certificateError,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (url.scheme() == QLatin1String(kAppScheme)) {
            return false;
        }
        if (requestFilter_) {
            return requestFilter_(url.toString(QUrl::FullyEncoded).toStdWString(), isMainFrame);
        }
        return !isMainFrame || !filter_ || filter_(url.toString().toStdWString());
    }
    // Remote pages get no answer from the program.
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    // Nor a window of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    std::function<bool(const std::wstring&)>& filter_;
    std::function<bool(const std::wstring&, bool)>& requestFilter_;
};

}  // namespace

RemoteHtmlView::RemoteHtmlView(QWidget* parent) : QWebEngineView(parent) {
    setPage(new RemotePage(navigationFilter_, requestFilter_, this));
    installEventFilter(this);
    connect(page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (loadFinished_) {
            loadFinished_(page()->url().toString().toStdWString(), ok);
        }
    });
}

void RemoteHtmlView::SetNavigationFilter(std::function<bool(const std::wstring&)> filter) {
    navigationFilter_ = std::move(filter);
}

void RemoteHtmlView::SetRequestFilter(std::function<bool(const std::wstring&, bool)> filter) {
    requestFilter_ = std::move(filter);
}

void RemoteHtmlView::SetContextMenuHandler(std::function<void(POINT)> handler) {
    contextMenu_ = std::move(handler);
}

void RemoteHtmlView::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenu_) {
        QWebEngineView::contextMenuEvent(event);
        return;
    }
    event->accept();
    contextMenu_(POINT{event->globalPos().x(), event->globalPos().y()});
}

void RemoteHtmlView::SetKeyFilter(std::function<bool(WPARAM, bool, bool, bool)> filter) {
    keyFilter_ = std::move(filter);
}

void RemoteHtmlView::SetLoadFinishedHandler(
    std::function<void(const std::wstring&, bool)> handler) {
    loadFinished_ = std::move(handler);
}

void RemoteHtmlView::Navigate(const std::wstring& url) {
    page()->load(QUrl(QString::fromStdWString(url)));
}

void RemoteHtmlView::Embed(QWidget* parent) {
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(this);
    show();
}

bool RemoteHtmlView::eventFilter(QObject* watched, QEvent* event) {
    return FilterBrowserKeys(this, event, keyFilter_) ||
           QWebEngineView::eventFilter(watched, event);
}

}  // namespace vexa::web
