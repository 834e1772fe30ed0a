// Windows bound to a layout of the test skin, remembering the node events they get.
#pragma once

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "outside/qorvel/qorvel.h"
#include "platform/ui/wnd.h"

namespace qorvel::test {

struct RaisedEvent {
    IPlugin* node;
    std::wstring name;
    int code;
    int value1;
    int value2;
};

// The test skin, loaded once for the whole program.
inline IStyle* TestSkin() {
    static IStyle* style = [] {
        const char* source = std::getenv("VEXA_SOURCE_DIR");
        const std::string path =
            std::string(source ? source : ".") + "/outside/qorvel/tests/skins/basic/config.xml";
        return LoadStyleW(std::wstring(path.begin(), path.end()).c_str());
    }();
    return style;
}

class SkinWindow : public CWnd {
  public:
    std::vector<RaisedEvent> events;
    // Runs for every node event; its result is the message result.
    std::function<LRESULT(IPlugin*, const PluginEventArgs&)> onEvent;

    // Creates a visible top-level window bound to the layout and sized to its root.
    bool Open(const wchar_t* layout, IStyle* style = TestSkin()) {
        if (!CreateEx(0, L"skin", L"", WS_POPUP, RECT{100, 100, 110, 110}, nullptr, 0) ||
            !style->AttachLayout(GetSafeHwnd(), layout)) {
            return false;
        }
        IPlugin* root = GetPluginByName(GetSafeHwnd(), layout);
        MoveWindow(100, 100, root->GetWidth(), root->GetHeight());
        ShowWindow(SW_SHOWNA);
        return true;
    }
    IPlugin* Node(const wchar_t* name) { return GetPluginByName(GetSafeHwnd(), name); }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const RaisedEvent& e : events) {
            codes.push_back(e.code);
        }
        return codes;
    }
    // The events other than the pointer's coming and going.
    std::vector<RaisedEvent> Actions() const {
        std::vector<RaisedEvent> result;
        for (const RaisedEvent& e : events) {
            if (e.code != PLUGIN_EVENT_MOUSE_ENTER && e.code != PLUGIN_EVENT_MOUSE_LEAVE &&
                e.code != PLUGIN_EVENT_HOVER && e.code != PLUGIN_EVENT_ITEM_HOVER) {
                result.push_back(e);
            }
        }
        return result;
    }

    // The widget under a point of the client area and the point in its coordinates.
    std::pair<QWidget*, QPoint> At(QPoint point) {
        QWidget* window = GetWidget();
        QWidget* child = window->childAt(point);
        QWidget* target = child ? child : window;
        return {target, target->mapFrom(window, point)};
    }
    void ClickAt(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
        auto [target, local] = At(point);
        QTest::mouseClick(target, button, {}, local);
    }
    // Press, release, double click, release: what a double click sends.
    void DoubleClickAt(QPoint point) {
        auto [target, local] = At(point);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        QTest::mouseDClick(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }
    static QPoint Centre(IPlugin* node) {
        RECT r{};
        node->GetRect(&r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Click(IPlugin* node) { ClickAt(Centre(node)); }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PLUGIN_EVENT) {
            auto* node = reinterpret_cast<IPlugin*>(wParam);
            const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
            events.push_back({node, node->GetName(), args->code, args->value1, args->value2});
            return onEvent ? onEvent(node, *args) : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A wide text for test messages.
inline std::string Narrow(const wchar_t* text) {
    return text ? QString::fromWCharArray(text).toStdString() : std::string("(null)");
}

inline RECT RectOf(IPlugin* node) {
    RECT r{};
    node->GetRect(&r);
    return r;
}

}  // namespace qorvel::test
