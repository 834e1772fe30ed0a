/*
 * Finds by trial how much of a text fits a width. The search itself knows only a function from
 * text to width; the overloads for nodes supply one that writes the candidate into the measuring
 * node and reads its width. That one node is shared and keeps its last style and text, so the
 * functions that take a target node copy its style first. Without a measuring node texts pass
 * through whole.
 */
#include "app/ui/text_fitting.h"

namespace {

IPlugin* g_measuringNode = nullptr;

int NodeWidth(IPlugin* node) {
    RECT rect{};
    node->GetRect(&rect);
    return rect.right - rect.left;
}

// The measuring node's width for a text.
int MeasuredWidth(IPlugin* measure, const std::wstring& text) {
    measure->SetMeasureText(text.c_str());
    return measure->GetWidth();
}

}  // namespace

void SetTextMeasuringNode(IPlugin* node) {
    g_measuringNode = node;
}

IPlugin* TextMeasuringNode() {
    return g_measuringNode;
}

std::wstring FitTextToWidth(int maxWidth, const std::function<int(const std::wstring&)>& width,
                            const std::wstring& text, const std::wstring& suffix) {
    const int whole = width(text + suffix);
    if (whole <= maxWidth) {
        return text + suffix;
    }
    const int length = static_cast<int>(text.size());
    auto candidate = [&](int n) {
        return (n > 0 ? text.substr(0, static_cast<size_t>(n)) : std::wstring()) + L"..." + suffix;
    };
    // The estimate from the share of the width that fits; a measurer that reports no width
    // at all starts from the whole text.
    int n = whole > 0 ? static_cast<int>(static_cast<long long>(length) * maxWidth / whole) - 3
                      : length;
    n = std::min(n, length);
    int current = width(candidate(n));
    // If the estimate was too long, characters are dropped one at a time until it fits or only the
    // dots and suffix remain.
    while (current > maxWidth && n >= 0) {
        --n;
        if (n < 0) {
            break;
        }
        current = width(candidate(n));
    }
    if (current < maxWidth) {
        // Grow while the next character still fits; never past the whole text, so that a
        // measurer whose widths stay below the limit ends the search.
        while (n < length) {
            const int next = width(candidate(n + 1));
            if (next > maxWidth) {
                break;
            }
            ++n;
            if (next == maxWidth) {
                break;
            }
        }
    }
    return candidate(n);
}

void FitTextToWidth(int maxWidth, IPlugin* measure, const std::wstring& text,
                    const std::wstring& suffix, std::wstring& result) {
    if (!measure) {
        result = text + suffix;
        return;
    }
    result = FitTextToWidth(
        maxWidth, [measure](const std::wstring& s) { return MeasuredWidth(measure, s); }, text,
        suffix);
}

void FitPluginText(IPlugin* node, int margin, const std::wstring& text, const std::wstring& suffix,
                   std::wstring& result) {
    IPlugin* measure = TextMeasuringNode();
    if (!node || !measure) {
        result = text + suffix;
        return;
    }
    // A node 200 wide with a margin of 20 leaves 168. A very narrow node can give a negative
    // limit, and the result is then the dots and the suffix.
    const int maxWidth = NodeWidth(node) - margin - 12;
    measure->SetStyle(node->GetStyle());
    FitTextToWidth(maxWidth, measure, text, suffix, result);
}

void SetPluginTextFitted(IPlugin* node, int margin, const std::wstring& text,
                         const std::wstring& suffix) {
    if (!node) {
        return;
    }
    std::wstring result;
    FitPluginText(node, margin, text, suffix, result);
    node->SetText(result.c_str());
}

BOOL IsTextTooWide(IPlugin* node, const std::wstring& text) {
    IPlugin* measure = TextMeasuringNode();
    if (!node || !measure) {
        return FALSE;
    }
    measure->SetStyle(node->GetStyle());
    // In a node 100 wide, a text of 70 counts as too wide and one of 69 does not.
    return MeasuredWidth(measure, text) + 30 >= NodeWidth(node) ? TRUE : FALSE;
}
