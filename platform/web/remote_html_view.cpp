#include "platform/web/remote_html_view.h"

#include <QWebEnginePage>

#include "platform/web/bridge_dispatch.h"
#include "platform/web/web_environment.h"

namespace vexa::web {

namespace {

class RemotePage : public QWebEnginePage {
  public:
    RemotePage(std::function<bool(const std::wstring&)>& filter, QObject* parent)
        : QWebEnginePage(RemoteProfile(), parent), filter_(filter) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (url.scheme() == QLatin1String(kAppScheme)) {
            return false;
        }
        return !isMainFrame || !filter_ || filter_(url.toString().toStdWString());
    }
    // Remote pages get no answer from the program.
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }

  private:
    std::function<bool(const std::wstring&)>& filter_;
};

}  // namespace

RemoteHtmlView::RemoteHtmlView(QWidget* parent) : QWebEngineView(parent) {
    setPage(new RemotePage(navigationFilter_, this));
}

void RemoteHtmlView::SetNavigationFilter(std::function<bool(const std::wstring&)> filter) {
    navigationFilter_ = std::move(filter);
}

void RemoteHtmlView::Navigate(const std::wstring& url) {
    page()->load(QUrl(QString::fromStdWString(url)));
}

}  // namespace vexa::web
