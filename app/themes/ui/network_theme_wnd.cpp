/*
 * Hosts the store's theme page and feeds it from a worker thread. CreateView maps the skin and
 * picture folders to local hosts, creates the window and triggers OnInitDialog, which wires the
 * script bridge, loads the page and starts a reader. The reader asks the store for themes, saves
 * their pictures and posts the list back as JSON. Page and list can be ready in either order, so
 * both events call ShowStoreThemes, which acts once both are there. Installs asked for by the page
 * go to a file helper or a posted action.
 */
#include "app/themes/ui/network_theme_wnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "app/themes/ui/theme_ui_actions.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/web_transfer.h"
#include "app/ui/xml_manager.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/web/app_scheme.h"
#include "store/tivola.h"

namespace {

constexpr wchar_t kSkinHost[] = L"skin";
constexpr wchar_t kSourceName[] = L"NetworkThemeWnd";
constexpr int kUsageInstall = 292;
constexpr int kTemplateUnits = 5;
constexpr std::int32_t kStorePageSize = 30;

// The store readers of every online page; those still running are waited for at exit.
class ReaderThreads {
  public:
    // Runs at exit, as the one instance is a static, so exit waits for a reader still talking to
    // the store. Joining under the lock cannot deadlock, because the readers never take this
    // mutex.
    ~ReaderThreads() {
        std::lock_guard guard(mutex_);
        for (Reader& reader : readers_) {
            reader.thread.join();
        }
    }
    // Sweeps out finished readers before adding one, so the list does not grow with every page
    // opened. The work must not throw: an exception leaving a thread's function ends the process.
    void Start(std::function<void()> work) {
        std::lock_guard guard(mutex_);
        // Readers that ended are let go.
        for (auto it = readers_.begin(); it != readers_.end();) {
            if (it->done->load()) {
                // A std::thread must be joined before it is destroyed, or the process terminates.
                // The flag is set as the thread's last step, so this join hardly waits.
                it->thread.join();
                it = readers_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        readers_.push_back({std::thread([work = std::move(work), done] {
                                work();
                                done->store(true);
                            }),
                            done});
    }

  private:
    struct Reader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Reader> readers_;
};

ReaderThreads& StoreReaders() {
    static ReaderThreads readers;
    return readers;
}

std::unique_ptr<IHtmlView> MakeHtmlView() {
    return std::make_unique<vexa::web::CHtmlView>();
}

// Strips spaces, tabs and line ends from both ends and keeps those inside: " a b\r\n" becomes "a
// b". Text of nothing else gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Empty when the operation scope is refused or no connected session gives a type. The text is
// copied into the result before the scope ends, so no caller holds the session's pointer.
std::wstring DeviceType() {
    DeviceOperationScope operation(kSourceName, __LINE__);
    vexa::IConnectionManager* bridge = operation ? korGetBridge() : nullptr;
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    if (!session || !session->IsConnected()) {
        return {};
    }
    vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
    const wchar_t* type = info ? info->GetDeviceType() : nullptr;
    return type ? Trimmed(type) : std::wstring();
}

}  // namespace

// The static_cast holds because MakeHtmlView creates exactly this view type; change both together.
// The base class owns the view and web_ only borrows it.
CNetworkThemeWnd::CNetworkThemeWnd()
    : CBaseDHtmlDialog(MakeHtmlView()), web_(static_cast<vexa::web::CHtmlView*>(HtmlView())) {}

CNetworkThemeWnd::~CNetworkThemeWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CNetworkThemeWnd::GetMessageMap() const {
    static const MessageMap map{
        CBaseDHtmlDialog::GetMessageMap(),
        {
            OnMessage(kStoreThemesRead, &CNetworkThemeWnd::OnStoreThemesRead),
            OnMessage(kInstallLocalAsked, &CNetworkThemeWnd::OnInstallLocalAsked),
        }};
    return &map;
}

// Esc is stopped with or without Ctrl, N and F only with it, so plain letters still reach the
// page.
bool CNetworkThemeWnd::IsIgnoredKey(WPARAM key, bool ctrl) {
    return key == VK_ESCAPE || (ctrl && (key == 'N' || key == 'F'));
}

// With "p.html" and " T5 " the result is "p.html#model=T5"; a type of blanks only gives the bare
// page. The type goes in the fragment, which the navigation filter lets through.
std::wstring CNetworkThemeWnd::PageAddress(const std::wstring& pageUrl,
                                           const std::wstring& deviceType) {
    const std::wstring type = Trimmed(deviceType);
    return type.empty() ? pageUrl : pageUrl + L"#model=" + type;
}

// An empty list becomes "[]", not an empty string, so ShowStoreThemes still calls the page when
// the store returned nothing.
std::wstring CNetworkThemeWnd::StoreThemesJson(const std::vector<StoreTheme>& themes) {
    QJsonArray list;
    for (const StoreTheme& theme : themes) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), theme.id);
        entry.insert(QStringLiteral("name"), QString::fromStdWString(theme.name));
        entry.insert(QStringLiteral("icon"), QString::fromStdWString(theme.icon));
        entry.insert(QStringLiteral("size"), QString::fromStdWString(theme.size));
        list.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)).toStdWString();
}

void CNetworkThemeWnd::FetchPictures(std::vector<StoreTheme>& themes,
                                     const vexa::platform::WorkFolder& folder) {
    for (StoreTheme& theme : themes) {
        const std::string address = vexa::text::WideToUtf8(theme.icon);
        // Cleared at the start, so that each early way out below leaves the theme without a
        // picture rather than with its network address.
        theme.icon.clear();
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
            continue;
        }
        const std::string name = std::to_string(theme.id) + ".png";
        vexa::platform::UniqueFd fd = vexa::platform::OpenNewFileNoFollow(folder.fd(), name);
        std::FILE* file = fd.valid() ? ::fdopen(fd.Release(), "wb") : nullptr;
        if (file == nullptr) {
            continue;
        }
        const bool fetched = vexa::app::FetchToFile(address, std::string(), file).CompleteWith200();
        // The write position gives the file's size and must be read before fclose. ftell returns
        // -1 on failure, which the size > 0 test below rejects.
        const long size = std::ftell(file);
        std::fclose(file);
        // The limit is inclusive: 1048576 bytes are kept and 1048577 are not. A rejected file is
        // removed from the folder again.
        if (fetched && size > 0 && static_cast<std::size_t>(size) <= kMaxPictureBytes) {
            theme.icon = vexa::web::AppAddress(kPictureHost, vexa::text::Utf8ToWide(name));
        } else {
            ::unlinkat(folder.fd(), name.c_str(), 0);
        }
    }
}

// Hosts, address and picture folder must be set before WM_INITDIALOG is sent, as OnInitDialog uses
// them.
BOOL CNetworkThemeWnd::CreateView(CWnd* parent) {
    const std::wstring skinFolder = vexa::app::AppSkinFolder();
    vexa::web::SetAppRoot(kSkinHost, vexa::text::WideToUtf8(skinFolder));
    pageUrl_ = vexa::web::AppAddress(kSkinHost, std::wstring(kPageSubfolder) + L"/" + kPageFile);
    address_ = PageAddress(pageUrl_, DeviceType());
    // Without a work folder pictures_ stays null and the themes are listed without pictures.
    if (auto folder = vexa::platform::PrivateWorkFolder("storethemes")) {
        pictures_ = std::make_shared<vexa::platform::WorkFolder>(std::move(*folder));
        vexa::web::SetAppRoot(kPictureHost, pictures_->path());
    }
    const RECT rect{0, 0, DialogUnitsToPixelsX(kTemplateUnits),
                    DialogUnitsToPixelsY(kTemplateUnits)};
    if (!CreateEx(0, L"#32770", L"", WS_CHILD | WS_VISIBLE, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, 0)) {
        return FALSE;
    }
    // The window comes from CreateEx, not from a dialog template, so the message is sent by hand.
    // SendMessage returns only after OnInitDialog has run.
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

BOOL CNetworkThemeWnd::OnInitDialog() {
    const BOOL result = CBaseDHtmlDialog::OnInitDialog();
    web_->Embed(GetWidget());
    auto& bridge = web_->Bridge();
    // The file dialog waits until the page's call has returned.
    bridge.AddPostedMethod(QStringLiteral("InstallLocalTheme"),
                           [this] { ::PostMessage(GetSafeHwnd(), kInstallLocalAsked, 0, 0); });
    bridge.AddMethod(QStringLiteral("InstallNetworkTheme"), [this](const QJsonArray& args) {
        // A missing argument, or one that is not a number, becomes 0.
        InstallNetworkTheme(args.isEmpty() ? 0 : args.at(0).toInt());
        return QJsonValue(QJsonValue::Undefined);
    });
    web_->SetKeyFilter([](WPARAM key, bool ctrl, bool, bool) { return IsIgnoredKey(key, ctrl); });
    const std::wstring page = pageUrl_;
    web_->SetNavigationFilter([page](const std::wstring& url) {
        // After the page's address only the end or "#" may follow: "ThemePage.html#model=T5"
        // passes, while "ThemePage.html2" and "ThemePage.html?x" are refused.
        return url.compare(0, page.size(), page) == 0 &&
               (url.size() == page.size() || url[page.size()] == L'#');
    });
    web_->SetLoadFinishedHandler([this](const std::wstring&, bool ok) {
        // A failed load clears the flag, so no script is called on it; a later good load shows the
        // stored list again.
        pageLoaded_ = ok;
        ShowStoreThemes();
    });
    if (!address_.empty()) {
        web_->Navigate(address_);
    }
    // The reader gets a copy of the handle and a share of the folder, never this object, which may
    // be gone before it ends.
    const HWND window = GetSafeHwnd();
    // The store may be slow to answer: the window never waits for the reader, which ends on
    // its own; its answer to a window that is gone is dropped.
    StoreReaders().Start([window, pictures = pictures_] {
        std::int32_t total = 0;
        wchar_t* reply = nullptr;
        std::vector<StoreTheme> themes;
        if (tv_load_themes(0, kStorePageSize, &total, &reply) && reply != nullptr) {
            themes = vexa::themes::ParseStoreThemes(reply);
        }
        std::free(reply);
        if (pictures != nullptr) {
            FetchPictures(themes, *pictures);
        } else {
            // With nowhere to store pictures the network addresses are dropped, since the page
            // must not fetch them itself.
            for (StoreTheme& theme : themes) {
                theme.icon.clear();
            }
        }
        PostMessageWithData(window, kStoreThemesRead, StoreThemesJson(themes));
    });
    return result;
}

LRESULT CNetworkThemeWnd::OnStoreThemesRead(WPARAM wParam, LPARAM) {
    // Copies the text, so the list outlasts this message and can be shown again after another page
    // load. A null wParam keeps the earlier list.
    if (const auto* json = reinterpret_cast<const std::wstring*>(wParam)) {
        storeThemes_ = *json;
    }
    ShowStoreThemes();
    return 0;
}

void CNetworkThemeWnd::ShowStoreThemes() {
    // Called when the page has loaded and when the list arrives; whichever comes first does
    // nothing here.
    if (pageLoaded_ && !storeThemes_.empty()) {
        CallPageScript(web_, L"ShowStoreThemes", nullptr, {ScriptValue(storeThemes_)});
    }
}

LRESULT CNetworkThemeWnd::OnInstallLocalAsked(WPARAM, LPARAM) {
    InstallLocalTheme();
    return 0;
}

void CNetworkThemeWnd::InstallLocalTheme() {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        vexa::themes::InstallLocalThemeFiles(kUsageInstall);
    }
}

void CNetworkThemeWnd::InstallNetworkTheme(int storeThemeId) {
    if (CWnd* frame = AfxGetMainWnd()) {
        POINT at{};
        GetCursorPos(&at);
        // Must be sent, not posted: the message carries the address of a local variable, valid
        // only until this block ends. Without a main window the animation is skipped and the
        // download task is still queued.
        frame->SendMessage(vexa::VM_START_TASK_ANIMATION, reinterpret_cast<WPARAM>(&at), 0);
    }
    ActionParams params;
    params.SetInt("tivola_theme_id", storeThemeId);
    params.SetString("task_type", L"theme");
    g_pActionManager.Post("add_tivola_theme_task", &params);
}
