/*
 * A run goes from the constructor, which loads the cache, through InitInstance to ShowNotice and
 * ExitInstance. InitInstance takes the two named objects, opens the log, loads the skin and lets
 * the decision choose the notice kind, stopping at the first failure. Flags record what was
 * opened, so ExitInstance can clean up after a start that stopped halfway.
 */
#include "notice/notavo/notavo_app.h"

#include <sys/stat.h>

#include "app/ui/skin_objects.h"
#include "common/korlib.h"
#include "notice/notavo/mobile_notice_dlg.h"
#include "notice/notavo/notavo_dlg.h"
#include "notice/notavo/zunaria_dlg.h"
#include "outside/jotter/jotter.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace {

using vexa::platform::NamedObject;

// An object that exists already counts as a failure, just like an error.
bool Take(NamedObject& object, std::string_view name) {
    return object.Create(name) == NamedObject::CreateResult::Created;
}

}  // namespace

CNotavoApp::CNotavoApp() {
    cache_.Load(vexa::notice::UpdateInfoPath());
}

CNotavoApp::~CNotavoApp() {
    // The exited_ flag makes this harmless after an explicit ExitInstance.
    ExitInstance();
}

std::string CNotavoApp::SkinPath() {
    return vexa::platform::ProgramFile("skin_notice/config.xml");
}

bool CNotavoApp::InitInstance() {
    namespace names = vexa::platform::object_names;
    // The main program's object is tried first, and if that fails the notice's own object is not
    // touched.
    if (!Take(mainInstance_, names::kSingleInstance) || !Take(noticeInstance_, names::kNotice)) {
        return false;
    }
    LOG_Init();
    logOpen_ = true;
    LOG_Info("[APP] Notavo start******************************************************");
    LOG_Level(3);

    const std::string skin = SkinPath();
    struct stat status {};
    if (::stat(skin.c_str(), &status) != 0) {
        LOG_Error("Skin file %s not found.", skin.c_str());
        return false;
    }
    if (!vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(skin))) {
        return false;
    }
    skinLoaded_ = true;
    return DecideNotice();
}

// The steps are handed over as callbacks, so the decision can run them when it needs them. The
// result tells whether to show a notice, and kind_ receives which one.
bool CNotavoApp::DecideNotice() {
    vexa::notice::DecisionSteps steps;
    steps.initializeBridge = [this] {
        // Without a connection manager phone_ stays null, and both phone checks then answer false.
        if (vexa::IConnectionManager* manager = korInitialize()) {
            phone_ = std::make_unique<vexa::notice::NotavoPhone>(*manager);
        }
    };
    steps.checkSinglePhone = [this] { return phone_ && phone_->CheckSinglePhone(); };
    steps.checkFirmware = [this] { return phone_ && phone_->CheckFirmware(); };
    steps.closePhone = [this] {
        if (phone_) {
            phone_->CloseCurrentPhone();
        }
    };
    steps.updatableCount = [this] { return cache_.ReadUpdatableCount(); };
    return vexa::notice::DecideNotice(vexa::notice::TodayLocal(), steps, &kind_);
}

std::wstring CNotavoApp::GetDeviceTypeText() const {
    return phone_ ? phone_->DeviceType() : std::wstring();
}

// Call it only after InitInstance has returned true, since kind_ holds just its default before
// that.
void CNotavoApp::ShowNotice() {
    std::unique_ptr<CNoticeDialog> notice;
    switch (kind_) {
        case vexa::notice::kFirmwareNotice:
            notice = std::make_unique<CMobileNoticeDlg>(
                GetDeviceTypeText(),
                phone_ ? phone_->Notice() : vexa::notice::FirmwareNoticeRecord{});
            break;
        case vexa::notice::kAppUpdateNotice:
            notice = std::make_unique<CNotavoDlg>(cache_);
            break;
        case vexa::notice::kStartOffer:
            notice = std::make_unique<CZunariaDlg>();
            break;
    }
    LOG_Info("[APP] notice %d shown.", static_cast<int>(kind_));
    AfxSetMainWnd(notice.get());
    notice->DoModal();
    // Cleared before the dialog object is destroyed at the end of this function.
    AfxSetMainWnd(nullptr);
}

// The order matters: the cache is saved while the main program's object is still held, so a main
// program waiting for that name can't start on a half-written cache. The log closes after the skin
// and the bridge, and the names are released last.
void CNotavoApp::ExitInstance() {
    if (exited_) {
        return;
    }
    exited_ = true;
    // Only a run that held the main program's object may write the main program's cache.
    if (mainInstance_.IsHolding()) {
        cache_.Save();
    }
    if (skinLoaded_) {
        vexa::app::ReleaseAppSkin();
    }
    if (korGetBridge()) {
        korCleanup();
    }
    if (logOpen_) {
        LOG_Free();
    }
    noticeInstance_.Release();
    mainInstance_.Release();
}
