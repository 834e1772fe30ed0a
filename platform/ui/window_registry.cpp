/*
 * Keeps one table from window handles to their objects, widgets and parents, and guards each
 * access with the same mutex. A window is entered once and gets its handle from a rising counter;
 * after it is removed, lookups and posts with that handle find nothing. Code that cannot reach
 * this singleton sends an event to a named QObject, which looks the widget up in the same table.
 */
#include "platform/ui/window_registry.h"

#include <algorithm>

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include "platform/ui/window_bridge.h"

namespace vexa::ui {

namespace {

// Answers the handle lookups of modules that share no state with this one.
class LookupResponder : public QObject {
  public:
    explicit LookupResponder(QObject* parent) : QObject(parent) {
        setObjectName(QString::fromLatin1(bridge::kRegistryObjectName));
    }

  protected:
    // The answer is written into the sender's own event, so the sender has to deliver it
    // synchronously and read it afterwards.
    bool event(QEvent* event) override {
        if (event->type() == bridge::kFindWindowEvent) {
            auto* find = static_cast<bridge::FindWindowEvent*>(event);
            find->widget = WindowRegistry::Instance().FindWidget(find->handle);
            return true;
        }
        return QObject::event(event);
    }
};

}  // namespace

WindowRegistry& WindowRegistry::Instance() {
    static WindowRegistry registry;
    return registry;
}

HWND WindowRegistry::Register(CWnd* window, QWidget* widget, HWND parent) {
    std::lock_guard lock(mutex_);
    const HWND handle = reinterpret_cast<HWND>(next_);
    // The counter only rises: the first handles are 0x10000 and 0x10004.
    next_ += 4;
    windows_.emplace(handle, Entry{window, widget, parent});
    return handle;
}

void WindowRegistry::Unregister(HWND handle) {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
}

CWnd* WindowRegistry::Find(HWND handle) const {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.window;
}

QWidget* WindowRegistry::FindWidget(HWND handle) const {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.widget;
}

std::vector<CWnd*> WindowRegistry::WindowsWithParent(HWND parent) const {
    // Handles are collected too because the map has no order; rising handles give the order of
    // creation.
    std::vector<std::pair<HWND, CWnd*>> found;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [handle, entry] : windows_) {
            if (entry.parent == parent) {
                found.emplace_back(handle, entry.window);
            }
        }
    }
    // In the order the windows were made.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CWnd*> result;
    for (const auto& item : found) {
        result.push_back(item.second);
    }
    return result;
}

bool WindowRegistry::IsLive(HWND handle) const {
    std::lock_guard lock(mutex_);
    return windows_.count(handle) != 0;
}

bool WindowRegistry::Post(HWND handle, QEvent* event) {
    std::unique_lock lock(mutex_);
    const auto it = windows_.find(handle);
    if (it == windows_.end()) {
        // The lock is released first so that the event's destructor does not run under a mutex
        // that is not recursive.
        lock.unlock();
        delete event;
        return false;
    }
    // From here Qt owns the event.
    QCoreApplication::postEvent(it->second.widget, event);
    return true;
}

HWND WindowRegistry::DesktopHandle() {
    // Lies below the first handle, 0x10000, so it cannot match a registered window.
    return reinterpret_cast<HWND>(std::uintptr_t{0x10});
}

void WindowRegistry::InstallLookupResponder(QObject* application) {
    new LookupResponder(application);
}

}  // namespace vexa::ui
