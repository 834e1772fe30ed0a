/*
 * Plays the busy animation by letting a frame thread count and the window's own thread draw.
 * Creating the window binds the layout and posts the start message; its handler starts the thread,
 * which posts one numbered frame message per period while m_hRunEvent is set. The frame handlers
 * turn that number into a skin style on the frame node. The thread touches no skin node itself,
 * and StopThread has to join it before the window object goes.
 */
#include "app/ui/animate_wnd.h"

#include "outside/jotter/jotter.h"

namespace skin = vexa::app::animate_skin;

namespace {

constexpr std::uint32_t kFramePeriodMs = 100;

}  // namespace

CAnimateWnd::~CAnimateWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    // Calling this a second time does no harm: with no thread to join, it just resets the stop
    // event and the flag.
    StopThread();
}

BOOL CAnimateWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"AnimateWnd", L"", style | WS_CHILD, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

void CAnimateWnd::SetBkgStyle(const std::wstring& style) {
    m_strBkgStyle = style;
    if (!GetSafeHwnd()) {
        return;
    }
    if (IPlugin* background = GetPluginByName(GetSafeHwnd(), skin::kBackground)) {
        background->SetStyle(m_strBkgStyle.c_str());
        Plugin_Redraw(background, 1);
    }
}

int CAnimateWnd::OnCreate() {
    if (CSkinWnd::OnCreate() == -1 || !BindLayout(LayoutName())) {
        return -1;
    }
    IPlugin* background = GetPluginByName(GetSafeHwnd(), skin::kBackground);
    if (!background) {
        LOG_Error("[CAnimateWnd] the node static_wnd_bkg is missing.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    background->SetStyle(m_strBkgStyle.c_str());
    // Posted rather than called, so the thread starts when the message is handled, not inside
    // creation.
    PostMessage(kStartMessage, 0, 0);
    return 0;
}

const MessageMap* CAnimateWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kStartMessage, &CAnimateWnd::OnStart),
                                 OnMessage(kFrameMessage, &CAnimateWnd::OnFrame)}};
    return &map;
}

LRESULT CAnimateWnd::OnStart(WPARAM, LPARAM) {
    if (threadRunning_) {
        return 0;
    }
    if (m_hThread.joinable()) {
        m_hThread.join();
    }
    // The engine answers on this thread only: the frame thread gets the node it animates.
    IPlugin* frameNode = GetPluginByName(GetSafeHwnd(), skin::kFrame);
    // Set before the thread exists: set afterwards, it could overwrite the false that a quickly
    // ending FrameLoop stores.
    threadRunning_ = true;
    // The handle, the node and the message form are fetched here and passed by value, so the loop
    // makes no virtual or skin calls.
    m_hThread =
        std::thread(&CAnimateWnd::FrameLoop, this, GetSafeHwnd(), frameNode, FramesCarryNode());
    return 0;
}

void CAnimateWnd::FrameLoop(HWND window, IPlugin* frameNode, bool carryNode) {
    int counter = 0;
    for (;;) {
        const int woken = vexa::platform::Event::WaitAny({&m_hStopEvent, &m_hRunEvent},
                                                         vexa::platform::kInfinite);
        // Index 1 is the run event; the stop event or any other result ends the loop.
        if (woken != 1) {
            break;
        }
        // Runs 1 to 7 and round again: 0 gives 1, 6 gives 7, and 7 % 7 + 1 gives 1.
        counter = counter % kFrameCount + 1;
        if (carryNode) {
            ::PostMessage(window, kFrameMessage, reinterpret_cast<WPARAM>(frameNode), counter);
        } else {
            ::PostMessage(window, kFrameMessage, static_cast<WPARAM>(counter), 0);
        }
        // The pause between frames also ends at once when the window goes.
        if (m_hStopEvent.Wait(kFramePeriodMs)) {
            break;
        }
    }
    threadRunning_ = false;
}

LRESULT CAnimateWnd::OnFrame(WPARAM wParam, LPARAM) {
    ShowFrame(GetPluginByName(GetSafeHwnd(), skin::kFrame), static_cast<int>(wParam));
    return 0;
}

void CAnimateWnd::ShowFrame(IPlugin* frameNode, int frame) {
    if (!frameNode) {
        return;
    }
    const std::wstring style = FrameStylePrefix() + std::to_wstring(frame);
    frameNode->SetStyle(style.c_str());
    Plugin_Redraw(frameNode, 1);
    shownFrame_ = frame;
}

void CAnimateWnd::OnDestroy() {
    StopThread();
    CSkinWnd::OnDestroy();
}

// Joining from the window's thread cannot deadlock on a frame message, because the loop posts its
// messages and does not wait for them to be handled.
void CAnimateWnd::StopThread() {
    if (m_hThread.joinable()) {
        m_hStopEvent.Set();
        m_hThread.join();
    }
    // A stop that no thread took must not end the next window's thread at once.
    m_hStopEvent.Reset();
    threadRunning_ = false;
}

LRESULT CBigAnimateWnd::OnFrame(WPARAM wParam, LPARAM lParam) {
    ShowFrame(reinterpret_cast<IPlugin*>(wParam), static_cast<int>(lParam));
    return 0;
}
