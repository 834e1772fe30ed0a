// The MMS preview: plays a multimedia message slide by slide (picture, text and sound of each
// slide for its time) with play, pause, previous and next, the progress, the played and total
// time, and the saving of its attachments. The opener keeps owning the message.
//
// A play thread ticks the timeline every 50 ms and reaches the window only by posted
// messages; the slide, the progress, the picture frames and the buttons change on the
// window's thread in answer to them. One lock guards the slide index, the elapsed time and
// the frame timer between the two threads.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/messages/mms_image_and_text_player.h"
#include "app/messages/mms_slide_timeline.h"
#include "app/ui/skinned_window.h"
#include "platform/base/event.h"
#include "platform/media/vexa_audio_player.h"
#include "platform/ui/edit.h"

class MediaMsg;

namespace vexa::messages::preview_skin {
inline constexpr wchar_t kLayout[] = L"mms_preview_dlg";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
inline constexpr wchar_t kExit[] = L"exit_preview";
inline constexpr wchar_t kScrollBar[] = L"mms_vertical_scrollbar";
inline constexpr wchar_t kSaveAttachments[] = L"save_attachment_btn";
inline constexpr wchar_t kPrev[] = L"play_prev_page";
inline constexpr wchar_t kPlay[] = L"play_current_page";
inline constexpr wchar_t kPause[] = L"pause_play";
inline constexpr wchar_t kNext[] = L"play_next_page";
inline constexpr wchar_t kProgressBar[] = L"progress_bar";
inline constexpr wchar_t kPage[] = L"curr_play_page";
inline constexpr wchar_t kProgressArea[] = L"mms_play_proc";
inline constexpr wchar_t kPlayed[] = L"played_time";
inline constexpr wchar_t kTotal[] = L"total_time";
inline constexpr wchar_t kDisplayArea[] = L"mms_display_area";
inline constexpr wchar_t kTextArea[] = L"mms_text_area";
inline constexpr wchar_t kPlayerHost[] = L"mms_text_and_image";
inline constexpr wchar_t kTextHost[] = L"mms_text_show";
}  // namespace vexa::messages::preview_skin

class CMmsPreviewDlg : public CSkinDialog {
  public:
    enum PlayState { kNothing = 0, kStopped = 1, kPlaying = 2, kPaused = 3 };
    static constexpr UINT kPlayerId = 12300;
    static constexpr UINT kTextBoxId = 12301;
    static constexpr int kTickMs = 50;

    static constexpr UINT kLayoutMessage = WM_USER + 1;
    static constexpr UINT kBuildMessage = WM_USER + 3;
    static constexpr UINT kStartMessage = WM_USER + 4;
    static constexpr UINT kShowSlideMessage = WM_USER + 5;
    static constexpr UINT kNextFrameMessage = WM_USER + 6;
    static constexpr UINT kProgressMessage = WM_USER + 7;
    static constexpr UINT kButtonsMessage = WM_USER + 8;

    explicit CMmsPreviewDlg(CWnd* parent = nullptr);
    ~CMmsPreviewDlg() override;

    // Before the dialog runs; the caller keeps the message.
    void SetMessage(MediaMsg* message) { m_pMessage = message; }

    void StartPlay();
    void PausePlay();
    void PrevSlide();
    void NextSlide();

    // What the dialog shows now (read on the window's thread).
    int GetPlayState() const { return m_nState.load(); }
    int GetCurrentIndex();
    int GetElapsed();
    const vexa::messages::SlideTimeline& Timeline() const { return m_timeline; }
    const VexaAudioPlayer& Sound() const { return m_sound; }
    CMmsImageAndTextPlayer& Player() { return m_player; }
    CEdit& TextBox() { return m_textBox; }

    // How long the play thread waits between ticks; each tick still counts kTickMs. Tests
    // make it shorter to play a message faster.
    std::atomic<int> m_nTickWaitMs{kTickMs};

  protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;
    BOOL PreTranslateMessage(MSG* msg) override;

  private:
    static const PluginEventEntry<CMmsPreviewDlg> kEvents[];

    LRESULT OnSaveAttachments(IPlugin*, int, int);
    LRESULT OnPrevClick(IPlugin*, int, int);
    LRESULT OnPlayClick(IPlugin*, int, int);
    LRESULT OnPauseClick(IPlugin*, int, int);
    LRESULT OnNextClick(IPlugin*, int, int);
    LRESULT OnScroll(IPlugin*, int, int);

    LRESULT OnLayoutReport(WPARAM clientHeight, LPARAM contentHeight);
    LRESULT OnBuildTimeline(WPARAM, LPARAM);
    LRESULT OnStart(WPARAM, LPARAM);
    LRESULT OnShowSlide(WPARAM, LPARAM);
    LRESULT OnNextFrame(WPARAM, LPARAM);
    LRESULT OnProgress(WPARAM, LPARAM);
    LRESULT OnButtons(WPARAM, LPARAM);
    LRESULT OnSoundEvent(WPARAM, LPARAM) { return 0; }

    void ShowCurrentSlide();
    void ArrangeAreas(bool hasPicture, bool hasText);
    void UpdateProgress();
    void UpdateButtons();
    void RefreshHover();
    // At the first or last slide: the message box, with the timeline and the sound held.
    void SayNoMoreSlides(UINT textId);
    void PlayThreadProc();
    // One tick of the play thread, under the lock; false at the end of the message.
    bool Tick();
    void StopPlayThread();

    MediaMsg* m_pMessage = nullptr;
    int m_nSlideCount = 0;
    int m_nIndex = 0;
    vexa::messages::SlideTimeline m_timeline;
    int m_nElapsed = 0;
    int m_nFrameTimer = 0;
    // The shown picture's frame delays (1/100 s) and frame, for the play thread.
    std::vector<int> m_frameDelays;
    UINT m_nShownFrame = 0;
    std::atomic<int> m_nState{kNothing};
    std::thread m_playThread;
    vexa::platform::Event m_stopEvent{vexa::platform::Event::ResetMode::Auto, false};
    vexa::platform::Event m_runGate{vexa::platform::Event::ResetMode::Manual, true};
    std::recursive_mutex m_lock;
    VexaAudioPlayer m_sound;
    CEdit m_textBox;
    CMmsImageAndTextPlayer m_player;
    int m_nScrollRange = 0;
    int m_nScrollPage = 0;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pScrollBar = nullptr;
    IPlugin* m_pProgressBar = nullptr;
    IPlugin* m_pPage = nullptr;
    IPlugin* m_pProgressArea = nullptr;
    IPlugin* m_pPlayed = nullptr;
    IPlugin* m_pTotal = nullptr;
    IPlugin* m_pPlay = nullptr;
    IPlugin* m_pPause = nullptr;
    IPlugin* m_pDisplayArea = nullptr;
    IPlugin* m_pTextArea = nullptr;
    RECT m_displayArea{};
    RECT m_textArea{};
    HWND m_hWnd = nullptr;
};
