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

struct RemoteHooks {
    std::function<bool(const std::wstring&)>& filter;
    std::function<bool(const std::wstring&, bool)>& frameFilter;
    RemoteHtmlView::PromptHandler& prompt;
    bool& frameFilterEncoded;
};

class RemotePage : public QWebEnginePage {
  public:
    RemotePage(RemoteHooks hooks, QObject* parent)
        : QWebEnginePage(RemoteProfile(), parent), hooks_(hooks) {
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
        if (hooks_.frameFilter) {
            const QUrl::ComponentFormattingOptions form =
                hooks_.frameFilterEncoded ? QUrl::FullyEncoded : QUrl::PrettyDecoded;
            return hooks_.frameFilter(url.toString(form).toStdWString(), isMainFrame);
        }
        return !isMainFrame || !hooks_.filter || hooks_.filter(url.toString().toStdWString());
    }
    // Remote pages get no answer from the program unless the owner gives one.
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString&,
                          QString* result) override {
        if (!hooks_.prompt) {
            return false;
        }
        const std::optional<QString> answer = hooks_.prompt(origin, text);
        if (!answer) {
            return false;
        }
        *result = *answer;
        return true;
    }
    // Nor a window of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    RemoteHooks hooks_;
};

}  // namespace

RemoteHtmlView::RemoteHtmlView(QWidget* parent) : QWebEngineView(parent) {
    setPage(new RemotePage(RemoteHooks{navigationFilter_, frameFilter_, promptHandler_, frameFilterEncoded_}, this));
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

void RemoteHtmlView::SetFrameNavigationFilter(
    std::function<bool(const std::wstring&, bool)> filter) {
    frameFilter_ = std::move(filter);
    frameFilterEncoded_ = false;
}

void RemoteHtmlView::SetPromptHandler(PromptHandler handler) {
    promptHandler_ = std::move(handler);
}

void RemoteHtmlView::SetRequestFilter(std::function<bool(const std::wstring&, bool)> filter) {
    SetFrameNavigationFilter(std::move(filter));
    frameFilterEncoded_ = true;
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
