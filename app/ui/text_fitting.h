// Shortens texts to the width of the node that shows them, ending them with "..." and keeping
// a fixed suffix (a count, say) visible. Widths come from the skin itself: a hidden measuring
// node of the main window's layout takes the target node's style and the candidate text, and
// its width is read back. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "outside/qorvel/qorvel.h"
#include "platform/base/win_types.h"

// The main window's layout and its measuring node.
inline constexpr wchar_t kMainFrameLayout[] = L"mainframe";
inline constexpr wchar_t kMeasuringNodeName[] = L"calibrate_ctrl_text";

// The measuring node that the main window hands over when it is created (null: none yet).
void SetTextMeasuringNode(IPlugin* node);
IPlugin* TextMeasuringNode();

// The longest start of `text` that, followed by "..." and the suffix, fits `maxWidth` as the
// measurer sees it; text + suffix unchanged when that fits. When not even "..." and the
// suffix fit, the result is "..." + suffix.
std::wstring FitTextToWidth(int maxWidth, const std::function<int(const std::wstring&)>& width,
                            const std::wstring& text, const std::wstring& suffix);
// The same, measured with the measuring node; without one, the result is text + suffix.
void FitTextToWidth(int maxWidth, IPlugin* measure, const std::wstring& text,
                    const std::wstring& suffix, std::wstring& result);

// Fits the text to the node's width less `margin` and 12 pixels, measured in the node's
// style.
void FitPluginText(IPlugin* node, int margin, const std::wstring& text, const std::wstring& suffix,
                   std::wstring& result);
// FitPluginText, then shows the result on the node.
void SetPluginTextFitted(IPlugin* node, int margin, const std::wstring& text,
                         const std::wstring& suffix);
// True when the text, in the node's style, comes within 30 pixels of the node's width.
BOOL IsTextTooWide(IPlugin* node, const std::wstring& text);
