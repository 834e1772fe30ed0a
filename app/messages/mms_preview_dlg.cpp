/*
 * Plays an MMS slide by slide on a timeline that a worker thread advances. OnInitDialog posts the
 * build message; its handler computes the timeline, shows the first slide and posts the start. The
 * worker counts time in Tick and posts messages, whose handlers update the windows on the dialog's
 * thread. m_lock guards the index, elapsed time, frame data and sound that both threads use; it is
 * recursive because PrevSlide and NextSlide hold it while ShowCurrentSlide locks again. The worker
 * must be joined before the sound and window go away.
 */
#include "app/messages/mms_preview_dlg.h"

#include <algorithm>
#include <cwchar>

#include "app/messages/mms_attachments.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/mirel/mirel.h"

namespace skin = vexa::messages::preview_skin;

namespace {

constexpr UINT kTemplateId = 440;
constexpr UINT kNoSubject = 440;
constexpr UINT kLoadFailed = 1004;
constexpr UINT kFirstSlide = 795;
constexpr UINT kLastSlide = 796;
constexpr int kWheelStep = 40;
constexpr DWORD kTextBoxStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL;

RECT RectOf(IPlugin* node) {
    return node ? RECT{node->GetLeft(), node->GetTop(), node->GetLeft() + node->GetWidth(),
                       node->GetTop() + node->GetHeight()}
                : RECT{};
}

void Place(IPlugin* node, int top, int bottom, bool visible) {
    if (!node) {
        return;
    }
    node->SetTop(top);
    node->SetHeight(bottom - top);
    Plugin_SetVisible(node, visible ? 1 : 0);
}

std::wstring PageText(int number, int count) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d/%d", number, count);
    return text;
}

}  // namespace

const PluginEventEntry<CMmsPreviewDlg> CMmsPreviewDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::CancelNode},
    {skin::kExit, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::CancelNode},
    {skin::kScrollBar, PLUGIN_EVENT_SCROLL, &CMmsPreviewDlg::OnScroll},
    {skin::kSaveAttachments, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::OnSaveAttachments},
    {skin::kPrev, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::OnPrevClick},
    {skin::kPlay, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::OnPlayClick},
    {skin::kPause, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::OnPauseClick},
    {skin::kNext, PLUGIN_EVENT_CLICK, &CMmsPreviewDlg::OnNextClick},
    {nullptr, 0, nullptr},
};

CMmsPreviewDlg::CMmsPreviewDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

CMmsPreviewDlg::~CMmsPreviewDlg() {
    // Covers the case that OnDestroy has not run: destroying a std::thread that is still joinable
    // ends the program.
    StopPlayThread();
}

const MessageMap* CMmsPreviewDlg::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kLayoutMessage, &CMmsPreviewDlg::OnLayoutReport),
         OnMessage(VexaAudioPlayer::kGraphEventMessage, &CMmsPreviewDlg::OnSoundEvent),
         OnMessage(kBuildMessage, &CMmsPreviewDlg::OnBuildTimeline),
         OnMessage(kStartMessage, &CMmsPreviewDlg::OnStart),
         OnMessage(kShowSlideMessage, &CMmsPreviewDlg::OnShowSlide),
         OnMessage(kNextFrameMessage, &CMmsPreviewDlg::OnNextFrame),
         OnMessage(kProgressMessage, &CMmsPreviewDlg::OnProgress),
         OnMessage(kButtonsMessage, &CMmsPreviewDlg::OnButtons)}};
    return &map;
}

LRESULT CMmsPreviewDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMmsPreviewDlg>(*this, kEvents, node, args);
}

BOOL CMmsPreviewDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_hWnd = GetSafeHwnd();
    m_nSlideCount = m_pMessage ? m_pMessage->GetSlideCount() : 0;
    if (m_nSlideCount == 0) {
        ShowMessageBox(L"", LoadResString(kLoadFailed).c_str(), MB_OK, this, -1);
        PostMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return TRUE;
    }
    m_pScrollBar = FindNode(skin::kScrollBar);
    m_pProgressBar = FindNode(skin::kProgressBar);
    m_pPage = FindNode(skin::kPage);
    m_pProgressArea = FindNode(skin::kProgressArea);
    m_pPlayed = FindNode(skin::kPlayed);
    m_pTotal = FindNode(skin::kTotal);
    m_pPlay = FindNode(skin::kPlay);
    m_pPause = FindNode(skin::kPause);
    m_pDisplayArea = FindNode(skin::kDisplayArea);
    m_pTextArea = FindNode(skin::kTextArea);
    // Recorded before any slide is shown, because ArrangeAreas moves these nodes and needs their
    // original edges each time.
    m_displayArea = RectOf(m_pDisplayArea);
    m_textArea = RectOf(m_pTextArea);
    for (IPlugin* node : {m_pProgressBar, m_pPage, m_pProgressArea}) {
        if (node) {
            node->SetDisabled(1);
        }
    }
    const std::wstring subject = m_pMessage->GetSubject();
    m_pRoot->SetText(subject.empty() ? LoadResString(kNoSubject).c_str() : subject.c_str());

    if (m_textBox.Create(kTextBoxStyle, RECT{}, this, kTextBoxId)) {
        if (IPlugin* host = FindNode(skin::kTextHost)) {
            host->AttachWindow(m_textBox.GetSafeHwnd());
        }
        ApplySkinFont(m_textBox);
    }
    m_player.SetOwner(m_hWnd);
    if (m_player.Create(L"", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, kPlayerId)) {
        m_player.EnableWindow(FALSE);
        if (IPlugin* host = FindNode(skin::kPlayerHost)) {
            host->AttachWindow(m_player.GetSafeHwnd());
        }
    }
    m_sound.SetVolume(VexaAudioPlayer::kMaxVolume);
    m_sound.SetBalance(0);
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    AttachShadow();
    // The timeline is built from the message queue, after OnInitDialog has returned. The early
    // returns above post no build message, so playback does not start.
    PostMessage(kBuildMessage);
    return TRUE;
}

void CMmsPreviewDlg::OnDestroy() {
    // The worker goes first, since Tick uses the sound and posts to this window.
    StopPlayThread();
    m_sound.Close();
    CSkinDialog::OnDestroy();
}

// Ends the worker whether it is ticking or paused, and does nothing when there is none. Callers
// must not hold m_lock: Tick may be waiting for it, and the join would then never return.
void CMmsPreviewDlg::StopPlayThread() {
    if (m_playThread.joinable()) {
        // The stop is signalled before the gate, so a paused worker woken by the gate finds it set
        // when it waits again.
        m_stopEvent.Set();
        m_runGate.Set();
        m_playThread.join();
    }
}

int CMmsPreviewDlg::GetCurrentIndex() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_nIndex;
}

int CMmsPreviewDlg::GetElapsed() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_nElapsed;
}

LRESULT CMmsPreviewDlg::OnBuildTimeline(WPARAM, LPARAM) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_nIndex = 0;
        m_nElapsed = 0;
    }
    if (!m_pMessage) {
        m_nState = kNothing;
        return 0;
    }
    // ShowCurrentSlide reads the state and the timeline, so both are set first; while stopped it
    // opens the sound without playing it.
    m_nState = kStopped;
    m_timeline = vexa::messages::SlideTimeline::Of(m_pMessage);
    if (m_pTotal) {
        m_pTotal->SetText(vexa::messages::FormatPlayTime(m_timeline.total).c_str());
    }
    UpdateProgress();
    ShowCurrentSlide();
    UpdateButtons();
    PostMessage(kStartMessage);
    return 0;
}

LRESULT CMmsPreviewDlg::OnStart(WPARAM, LPARAM) {
    StartPlay();
    UpdateButtons();
    return 0;
}

LRESULT CMmsPreviewDlg::OnShowSlide(WPARAM, LPARAM) {
    ShowCurrentSlide();
    return 0;
}

LRESULT CMmsPreviewDlg::OnNextFrame(WPARAM, LPARAM) {
    m_player.NextFrame();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_nShownFrame = m_player.FrameIndex();
    return 0;
}

LRESULT CMmsPreviewDlg::OnProgress(WPARAM, LPARAM) {
    UpdateProgress();
    return 0;
}

LRESULT CMmsPreviewDlg::OnButtons(WPARAM, LPARAM) {
    UpdateButtons();
    return 0;
}

// Loads the slide at m_nIndex and moves the clock to its start, keeping the play state. The lock
// is held throughout so that Tick cannot run while the clock, frame delays and sound are half
// changed.
void CMmsPreviewDlg::ShowCurrentSlide() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_sound.HasGraph()) {
        m_sound.Close();
    }
    if (m_nIndex >= m_nSlideCount) {
        m_nIndex = 0;
    }
    m_nFrameTimer = 0;
    m_nElapsed = m_timeline.StartOf(m_nIndex);
    const MmsSlide* slide = m_pMessage ? m_pMessage->GetSlide(m_nIndex) : nullptr;
    const int flags = MMS_GetSlideFlags(slide);
    // The text flag also admits the picture path, so a slide flagged for text still shows a
    // picture if its path is set.
    const std::wstring picture =
        slide && (flags & (MMS_SLIDE_PICTURE | MMS_SLIDE_TEXT)) ? slide->picturePath : L"";
    const std::wstring text = slide && (flags & MMS_SLIDE_TEXT) ? slide->text : L"";
    const std::wstring sound = slide && (flags & MMS_SLIDE_SOUND) ? slide->soundPath : L"";
    ArrangeAreas(!picture.empty(), !text.empty());
    m_player.SetSlide(picture);
    m_frameDelays.clear();
    for (UINT frame = 0; m_player.FrameCount() > 1 && frame < m_player.FrameCount(); ++frame) {
        m_frameDelays.push_back(m_player.FrameDelay(frame));
    }
    m_nShownFrame = 0;
    m_textBox.SetWindowText(text.c_str());
    if (!sound.empty() && m_sound.Open(m_hWnd, sound)) {
        if (m_nState == kPlaying) {
            m_sound.Play();
        } else if (m_nState == kPaused) {
            // Starting and pausing at once leaves the sound in the paused state StartPlay looks
            // for before it resumes with Run.
            m_sound.Play();
            m_sound.Pause();
        }
    }
}

// Gives the whole height to one area when the other is not needed; a slide with neither uses the
// picture area. With the picture area at 40 to 300 and the text at 310 to 400, text alone gets 40
// to 400.
void CMmsPreviewDlg::ArrangeAreas(bool hasPicture, bool hasText) {
    if (hasText && !hasPicture) {
        Place(m_pTextArea, m_displayArea.top, m_textArea.bottom, true);
        Plugin_SetVisible(m_pDisplayArea, 0);
    } else if (!hasText) {
        Place(m_pDisplayArea, m_displayArea.top, m_textArea.bottom, true);
        Plugin_SetVisible(m_pTextArea, 0);
    } else {
        Place(m_pDisplayArea, m_displayArea.top, m_displayArea.bottom, true);
        Place(m_pTextArea, m_textArea.top, m_textArea.bottom, true);
    }
}

// Copies the shared values and releases the lock before touching the nodes, so drawing does not
// hold up the worker. At 2500 of 8000 ms the bar gets 31.25 cut to 31; a total of 0 leaves it
// alone, which avoids dividing by zero.
void CMmsPreviewDlg::UpdateProgress() {
    int elapsed = 0;
    int index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        elapsed = m_nElapsed;
        index = m_nIndex;
    }
    if (m_pProgressBar && m_timeline.total > 0) {
        m_pProgressBar->SetPos(static_cast<int>(static_cast<float>(elapsed) * 100.0f /
                                                static_cast<float>(m_timeline.total)));
    }
    if (m_pPage) {
        m_pPage->SetText(PageText(index + 1, m_nSlideCount).c_str());
    }
    if (m_pPlayed) {
        m_pPlayed->SetText(vexa::messages::FormatPlayTime(elapsed).c_str());
    }
    if (m_pProgressArea) {
        Plugin_Redraw(m_pProgressArea, 0);
    }
}

void CMmsPreviewDlg::UpdateButtons() {
    const int state = m_nState.load();
    Plugin_SetVisible(m_pPlay, state == kStopped || state == kPaused ? 1 : 0);
    Plugin_SetVisible(m_pPause, state == kPlaying ? 1 : 0);
}

void CMmsPreviewDlg::StartPlay() {
    const int state = m_nState.load();
    if (state == kStopped) {
        m_runGate.Set();
        m_stopEvent.Reset();
        // A worker that reached the end of the message has set kStopped but is still joinable, and
        // assigning over it would end the program. The lock is taken after the join because that
        // worker may still hold it.
        if (m_playThread.joinable()) {
            m_playThread.join();
        }
        m_nState = kPlaying;
        m_playThread = std::thread([this] { PlayThreadProc(); });
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_sound.HasGraph()) {
            m_sound.Play();
        }
    } else if (state == kPaused) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_sound.GetState() == VexaAudioPlayer::kPaused) {
            m_sound.Run();
        }
        // The state changes before the gate opens; a worker released earlier could still see
        // kPaused and go round its waiting loop.
        m_nState = kPlaying;
        m_runGate.Set();
    }
}

// The lock lets a running Tick finish first. The gate closes before the state changes, so a worker
// that sees kPaused finds it shut and really waits.
void CMmsPreviewDlg::PausePlay() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_runGate.Reset();
    m_nState = kPaused;
    if (m_sound.GetState() == VexaAudioPlayer::kPlaying) {
        m_sound.Pause();
    }
}

void CMmsPreviewDlg::PlayThreadProc() {
    for (;;) {
        if (m_nState.load() == kPaused) {
            vexa::platform::Event* events[] = {&m_stopEvent, &m_runGate};
            if (vexa::platform::Event::WaitAny(events, vexa::platform::kInfinite) == 0) {
                return;
            }
            continue;
        }
        // The stop event doubles as the clock: a timeout means a tick has passed, a signal ends
        // the worker at once. The wait sets the pace, while Tick counts kTickMs regardless.
        if (m_stopEvent.Wait(static_cast<std::uint32_t>(m_nTickWaitMs.load()))) {
            return;
        }
        if (!Tick()) {
            return;
        }
    }
}

// Advances the clock one step; false means the message has ended and the worker should too. Window
// changes are posted because a SendMessage under the lock would block both threads if its handler
// wanted the lock.
bool CMmsPreviewDlg::Tick() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_nState.load() != kPlaying) {
        return true;  // paused between the wait and the lock
    }
    m_nElapsed += kTickMs;
    m_nFrameTimer += kTickMs;
    ::PostMessage(m_hWnd, kProgressMessage, 0, 0);
    const std::size_t frames = m_frameDelays.size();
    if (frames > 1) {
        const std::size_t frame = m_nShownFrame >= frames ? 0 : m_nShownFrame;
        // Delays are in 1/100 s and the timer in ms, so a delay of 12 lasts 120 ms. An unknown
        // delay of 0 brings a new frame on each tick.
        const int delayMs = m_frameDelays[frame] * 10;
        if (m_nFrameTimer >= delayMs) {
            ::PostMessage(m_hWnd, kNextFrameMessage, 0, 0);
            m_nFrameTimer = 0;
        }
    }
    // Ends count from the start of the message: slides of 5000 and 3000 ms end at 5000 and 8000,
    // so at 5000 the first is over and the index moves to 1.
    if (m_nIndex < static_cast<int>(m_timeline.ends.size()) &&
        m_nElapsed < m_timeline.ends[static_cast<std::size_t>(m_nIndex)]) {
        return true;
    }
    if (m_nIndex + 1 < m_nSlideCount) {
        ++m_nIndex;
        ::PostMessage(m_hWnd, kShowSlideMessage, 0, 0);
        return true;
    }
    // The end of the message: ready again at the first slide.
    m_sound.Close();
    m_nElapsed = 0;
    m_nFrameTimer = 0;
    m_nIndex = 0;
    m_nState = kStopped;
    ::PostMessage(m_hWnd, kShowSlideMessage, 0, 0);
    ::PostMessage(m_hWnd, kButtonsMessage, 0, 0);
    ::PostMessage(m_hWnd, kProgressMessage, 0, 0);
    return false;
}

// PrevSlide and NextSlide call this with m_lock held, so Tick waits and the elapsed time stands
// still while the box is open. The sound does not depend on the lock and is paused separately; one
// that was not playing is left as it was.
void CMmsPreviewDlg::SayNoMoreSlides(UINT textId) {
    const bool playing = m_sound.GetState() == VexaAudioPlayer::kPlaying;
    if (playing) {
        m_sound.Pause();
    }
    ShowMessageBox(L"", LoadResString(textId).c_str(), MB_OK, this, -1);
    if (playing) {
        m_sound.Run();
    }
}

void CMmsPreviewDlg::PrevSlide() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_nIndex <= 0) {
        SayNoMoreSlides(kFirstSlide);
        return;
    }
    --m_nIndex;
    ShowCurrentSlide();
    PostMessage(kProgressMessage);
}

void CMmsPreviewDlg::NextSlide() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_nIndex >= m_nSlideCount - 1) {
        SayNoMoreSlides(kLastSlide);
        return;
    }
    ++m_nIndex;
    ShowCurrentSlide();
    PostMessage(kProgressMessage);
}

// Runs inside the player's SendMessage, so the wheel limits are current once the player has laid
// out. Content 400 high in a client area of 240 can scroll by 160.
LRESULT CMmsPreviewDlg::OnLayoutReport(WPARAM clientHeight, LPARAM contentHeight) {
    m_nScrollPage = static_cast<int>(clientHeight);
    m_nScrollRange = static_cast<int>(contentHeight);
    const bool scrolls = m_nScrollRange > m_nScrollPage;
    if (m_pScrollBar) {
        Plugin_SetVisible(m_pScrollBar, scrolls ? 1 : 0);
        m_pScrollBar->SetDisabled(scrolls ? 0 : 1);
    }
    return 0;
}

LRESULT CMmsPreviewDlg::OnScroll(IPlugin*, int position, int) {
    if (position != m_player.GetScrollOffset()) {
        m_player.SetScrollOffset(position);
    }
    return 0;
}

BOOL CMmsPreviewDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEWHEEL && m_nScrollRange > m_nScrollPage) {
        // The high word is the signed wheel distance, 120 per notch: 120 lowers the offset by 40,
        // and -240 raises it by 80. The range test above keeps the clamp's upper bound above 0.
        const auto delta = static_cast<short>((msg->wParam >> 16) & 0xFFFF);
        const int offset = std::clamp(m_player.GetScrollOffset() - delta / 120 * kWheelStep, 0,
                                      m_nScrollRange - m_nScrollPage);
        m_player.SetScrollOffset(offset);
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

// Posts a mouse move at the cursor's present place, so hover can be worked out again under a mouse
// that has not moved. WM_MOUSEMOVE carries x in the low word and y in the high word.
void CMmsPreviewDlg::RefreshHover() {
    POINT cursor{};
    if (GetCursorPos(&cursor)) {
        ScreenToClient(&cursor);
        PostMessage(WM_MOUSEMOVE, 0,
                    static_cast<LPARAM>((cursor.x & 0xFFFF) | ((cursor.y & 0xFFFF) << 16)));
    }
}

LRESULT CMmsPreviewDlg::OnSaveAttachments(IPlugin*, int, int) {
    int flag = 1;
    vexa::messages::SaveMmsAttachments(this, m_pMessage, flag);
    return 0;
}

LRESULT CMmsPreviewDlg::OnPrevClick(IPlugin*, int, int) {
    PrevSlide();
    RefreshHover();
    return 0;
}

LRESULT CMmsPreviewDlg::OnPlayClick(IPlugin*, int, int) {
    StartPlay();
    UpdateButtons();
    RefreshHover();
    return 0;
}

LRESULT CMmsPreviewDlg::OnPauseClick(IPlugin*, int, int) {
    PausePlay();
    // The buttons swap before RefreshHover, so the posted move meets the play button that has just
    // appeared.
    UpdateButtons();
    RefreshHover();
    return 0;
}

LRESULT CMmsPreviewDlg::OnNextClick(IPlugin*, int, int) {
    NextSlide();
    RefreshHover();
    return 0;
}
