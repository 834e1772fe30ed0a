/*
 * Keeps the registered window classes in one table by name, made on first use and locked by its
 * mutex for every access. The first registration of a name stays as it is, and lookups copy the
 * entry out, so no caller holds a reference into the table.
 */
#include "platform/ui/window_class.h"

#include <map>
#include <mutex>

namespace {

struct ClassTable {
    std::mutex mutex;
    std::map<std::wstring, WNDCLASS> classes;
};

ClassTable& Classes() {
    static ClassTable table;
    return table;
}

}  // namespace

BOOL RegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.className.empty()) {
        return FALSE;
    }
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    return table.classes.emplace(windowClass.className, windowClass).second ? TRUE : FALSE;
}

BOOL AfxRegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.className.empty()) {
        return FALSE;
    }
    // The result is dropped on purpose: a taken name counts as success and keeps its first style.
    RegisterClass(windowClass);
    return TRUE;
}

BOOL GetClassInfo(const wchar_t* className, WNDCLASS* windowClass) {
    if (!className || !windowClass) {
        return FALSE;
    }
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    const auto it = table.classes.find(className);
    if (it == table.classes.end()) {
        return FALSE;
    }
    *windowClass = it->second;
    return TRUE;
}
