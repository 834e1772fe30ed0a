// Dialogs that show a web page inside the program. The page is reached through IHtmlView, so
// that a web engine can be plugged in where one is wanted.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/dialog.h"

// A value handed to or returned by a script function of a page.
using ScriptValue = std::variant<std::monostate, bool, int, double, std::wstring>;

// What a dialog needs of the web view it hosts.
class IHtmlView {
  public:
    virtual ~IHtmlView() = default;
    // The page has a document (it has started to load).
    virtual bool HasDocument() const = 0;
    // Silent: script errors of the page show no message boxes.
    virtual void SetSilent(bool silent) = 0;
    // Whether the page's script defines a function of this name.
    virtual bool HasScriptFunction(const std::wstring& name) const = 0;
    // Calls the function with the arguments in order; false when the call failed.
    virtual bool InvokeScriptFunction(const std::wstring& name,
                                      const std::vector<ScriptValue>& arguments,
                                      ScriptValue& result) = 0;
};

// Calls a script function of the page in host; the returned value goes to result when that
// is not null. 1 when the call succeeded; 0 without a host, before the page has a document,
// for a function the page does not define, or when the call fails.
int CallPageScript(IHtmlView* host, const std::wstring& name, ScriptValue* result,
                   const std::vector<ScriptValue>& arguments);

// The base of the embedded-HTML dialogs: made without template or parent; switches its view
// to silent mode when it initialises.
class CBaseDHtmlDialog : public CDialog {
  public:
    explicit CBaseDHtmlDialog(std::unique_ptr<IHtmlView> view);
    ~CBaseDHtmlDialog() override;

    IHtmlView* HtmlView() const { return view_.get(); }

  protected:
    BOOL OnInitDialog() override;
    // The page finished navigating to address.
    virtual void OnNavigateComplete(const std::wstring& address) { (void)address; }

  private:
    std::unique_ptr<IHtmlView> view_;
};
