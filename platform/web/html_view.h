// CHtmlView: a web view of the program's own pages (the scheme of app_scheme.h) behind
// IHtmlView. Its page gets a synchronous `window.external` whose methods come from the
// view's BridgeDispatcher, and reports element clicks to the dispatcher's event map. Script
// functions of the page are called and their results waited for. A navigation filter, a
// key filter and a context-menu hook let the owner decide what the browser does by itself.
// User-interface thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/html_dialog.h"
#include "platform/web/bridge_dispatch.h"

class QWidget;
class QVariant;

namespace vexa::web {

class BrowserWidget;
class BridgePage;

// One command of a view's context menu.
struct WebMenuItem {
    UINT id = 0;
    std::wstring text;
    bool enabled = true;
};

class CHtmlView : public IHtmlView {
  public:
    CHtmlView();
    ~CHtmlView() override;
    CHtmlView(const CHtmlView&) = delete;
    CHtmlView& operator=(const CHtmlView&) = delete;

    bool HasDocument() const override;
    void SetSilent(bool silent) override;
    bool HasScriptFunction(const std::wstring& name) const override;
    bool InvokeScriptFunction(const std::wstring& name, const std::vector<ScriptValue>& arguments,
                              ScriptValue& result) override;

    // The methods and event rows of the page; filled before the first navigation.
    BridgeDispatcher& Bridge() { return bridge_; }
    // A method without arguments or result that runs once the page's call returned.
    void AddPostedMethod(const std::wstring& name, std::function<void()> method);
    // A row of the click event map: clicks on elements of that class.
    void AddClickRow(const std::wstring& className, ElementHandler handler);

    // Puts the browser into parent, filling it.
    void Embed(QWidget* parent);
    QWidget* Widget() const;

    // Loads an address of the program's scheme; false for any other address.
    bool Navigate(const std::wstring& url);
    std::wstring Url() const;
    // Refuses a main-frame navigation when it returns false; by default only the program's
    // own scheme is let through.
    void SetNavigationFilter(std::function<bool(const std::wstring& url)> filter);
    // Gets key presses (virtual key, Ctrl, Shift, Alt) before the page; true swallows one.
    void SetKeyFilter(std::function<bool(WPARAM key, bool ctrl, bool shift, bool alt)> filter);
    // Builds the context menu from the page's selected text; the chosen command is handed to
    // `chosen`. Without a hook the view shows no menu.
    void SetContextMenuHook(std::function<std::vector<WebMenuItem>(const std::wstring&)> build,
                            std::function<void(UINT id)> chosen);
    // Called when a load ended (ok or not) with the address.
    void SetLoadFinishedHandler(std::function<void(const std::wstring& url, bool ok)> handler);

    std::wstring SelectedText() const;
    void CopySelection();
    void SelectAllText();

    // Runs a script in the page and waits for its value; false when it did not answer in
    // time, or while the page waits for the program (inside a bridge call).
    bool RunScript(const std::wstring& script, QVariant& result) const;
    // Waits until the current load ended; false on time-out or a failed load (tests).
    bool WaitForLoad(int timeoutMs);

  private:
    friend class BridgePage;
    friend class BrowserWidget;

    void InstallBridgeScript();
    void ShowContextMenu(const QPoint& at);

    BridgeDispatcher bridge_;
    // The browser may go with the window it was embedded in; the view deletes it otherwise.
    QPointer<BrowserWidget> browser_;
    BridgePage* page_ = nullptr;
    bool silent_ = false;
    bool hasDocument_ = false;
    bool loading_ = false;
    bool lastLoadOk_ = false;
    mutable int bridgeCallDepth_ = 0;
    std::function<bool(const std::wstring&)> navigationFilter_;
    std::function<bool(WPARAM, bool, bool, bool)> keyFilter_;
    std::function<std::vector<WebMenuItem>(const std::wstring&)> buildMenu_;
    std::function<void(UINT)> menuChosen_;
    std::function<void(const std::wstring&, bool)> loadFinished_;
};

// The JSON text of a script value, as it is placed into a script call.
QString ScriptValueToJson(const ScriptValue& value);
// A value that a script returned, as a script value (numbers without a fraction become int).
ScriptValue ScriptValueFromVariant(const QVariant& value);

}  // namespace vexa::web
