/*
 * Checks how native code calls a script function of an HTML page, and that the dialog hosting a
 * page silences it during creation. A fake view answers in place of a browser and records what
 * reaches it in a State owned by the test, so the test can steer the view and read its record even
 * after the view has been moved into a dialog.
 */
#include "app/ui/html_dialog.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A page with a script of named functions, each answering from its arguments.
class FakeHtmlView : public IHtmlView {
  public:
    // Kept outside the view because the dialog takes the view over; it is held by reference and so
    // must outlive the view.
    struct State {
        bool hasDocument = true;
        bool silent = false;
        std::vector<std::wstring> calls;
        std::vector<ScriptValue> lastArguments;
    };
    explicit FakeHtmlView(State& state) : state_(state) {}

    bool HasDocument() const override { return state_.hasDocument; }
    void SetSilent(bool silent) override { state_.silent = silent; }
    bool HasScriptFunction(const std::wstring& name) const override {
        return name == L"sum" || name == L"throws";
    }
    bool InvokeScriptFunction(const std::wstring& name, const std::vector<ScriptValue>& arguments,
                              ScriptValue& result) override {
        state_.calls.push_back(name);
        state_.lastArguments = arguments;
        // The call is already recorded here, so a failing function still shows up in the list,
        // while the result is left unwritten.
        if (name == L"throws")
            return false;
        int sum = 0;
        // Only int arguments fit, as std::get throws for another type. With no arguments the sum
        // is 0 and the call still succeeds.
        for (const ScriptValue& value : arguments)
            sum += std::get<int>(value);
        result = sum;
        return true;
    }

  private:
    State& state_;
};

TEST(CallPageScript, CallsOnlyAFunctionTheLoadedPageDefines) {
    FakeHtmlView::State state;
    FakeHtmlView view(state);
    ScriptValue result = std::wstring(L"untouched");

    state.hasDocument = false;
    EXPECT_EQ(CallPageScript(&view, L"sum", &result, {1, 2}), 0);
    EXPECT_TRUE(state.calls.empty());

    state.hasDocument = true;
    EXPECT_EQ(CallPageScript(&view, L"undefined", &result, {}), 0);
    EXPECT_EQ(CallPageScript(&view, L"throws", &result, {}), 0);
    EXPECT_EQ(result, ScriptValue(std::wstring(L"untouched")));
    EXPECT_EQ(CallPageScript(nullptr, L"sum", &result, {}), 0);

    EXPECT_EQ(CallPageScript(&view, L"sum", &result, {1, 2, 39}), 1);
    EXPECT_EQ(result, ScriptValue(42));
    EXPECT_EQ(state.lastArguments, (std::vector<ScriptValue>{1, 2, 39}));
    EXPECT_EQ(CallPageScript(&view, L"sum", nullptr, {}), 1);  // result not wanted
    // Calls without a document, without a view or to an undefined name never reached the page, so
    // they leave no entry.
    EXPECT_EQ(state.calls, (std::vector<std::wstring>{L"throws", L"sum", L"sum"}));
}

TEST(CBaseDHtmlDialog, SilencesItsPageWhenItInitialises) {
    FakeHtmlView::State state;
    CBaseDHtmlDialog dialog(std::make_unique<FakeHtmlView>(state));
    EXPECT_FALSE(state.silent);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_TRUE(state.silent);
    dialog.DestroyWindow();
}

}  // namespace
