// The notice program's application: runs only while the main program does not (it holds the
// main program's single-instance object meanwhile), once per user, with the skin
// "skin_notice"; decides which notice to show and shows it modally.
#pragma once

#include <memory>
#include <string>

#include "notice/notavo/notavo_phone.h"
#include "notice/notavo/notice_decision.h"
#include "notice/notavo/update_info_cache.h"
#include "platform/base/named_object.h"

class CNotavoApp {
  public:
    // Loads the app-update cache from the cache folder of the settings.
    CNotavoApp();
    ~CNotavoApp();  // ExitInstance
    CNotavoApp(const CNotavoApp&) = delete;
    CNotavoApp& operator=(const CNotavoApp&) = delete;

    // Start-up; false when the program ends without a notice.
    bool InitInstance();
    // Shows the decided notice modally; returns when it has closed.
    void ShowNotice();
    void ExitInstance();

    vexa::notice::NoticeKind Kind() const { return kind_; }
    std::wstring GetDeviceTypeText() const;
    vexa::notice::UpdateInfoCache& Cache() { return cache_; }

    // "<program folder>/skin_notice/config.xml".
    static std::string SkinPath();

  private:
    bool DecideNotice();
    void ReleaseAll();

    vexa::platform::NamedObject mainInstance_;
    vexa::platform::NamedObject noticeInstance_;
    bool logOpen_ = false;
    bool skinLoaded_ = false;
    bool exited_ = false;
    vexa::notice::NoticeKind kind_ = vexa::notice::kStartOffer;
    vexa::notice::UpdateInfoCache cache_;
    std::unique_ptr<vexa::notice::NotavoPhone> phone_;
};
