// Key presses of a browser reach its owner before the page: the page's render widget arrives
// as a child of the browser and is watched from then on, as the browser itself is.
#pragma once

#include <functional>

#include "platform/base/win_types.h"

class QEvent;
class QObject;

namespace vexa::web {

// (virtual key, Ctrl, Shift, Alt) -> true swallows the key.
using BrowserKeyFilter = std::function<bool(WPARAM key, bool ctrl, bool shift, bool alt)>;

// For the browser's eventFilter (the browser watching itself): watches each widget child as
// it arrives and hands key presses to `filter`. True when the event was swallowed.
bool FilterBrowserKeys(QObject* browser, QEvent* event, const BrowserKeyFilter& filter);

}  // namespace vexa::web
