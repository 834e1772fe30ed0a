#include "phonesim/modules/app_module.h"

#include "common/phone_modules.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/reply_helpers.h"
#include "phonesim/modules/summary_counts.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kInstall = 2,
    kUninstall = 3,
    kMove = 5,
    kRecord = 34,
};

// What a move answers: 1 moved (or there already), 0 not moved.
constexpr std::int32_t kMoved = 1;
constexpr std::int32_t kNotMoved = 0;

// The package record: String name, Bytes icon, String package, String version name,
// Int32 version code, Byte type, Int64 install date, Int32 size, String path,
// String permissions, Int32 storage.
std::string EncodeApp(const PhoneApp& app) {
    return WireWriter()
        .Text(app.name)
        .Block(app.icon)
        .Text(app.package)
        .Text(app.versionName)
        .Int32(app.versionCode)
        .Byte(app.type)
        .Int64(app.installedAt)
        .Int32(app.size)
        .Text(app.path)
        .Text(app.permissions)
        .Int32(app.storage)
        .Take();
}

// The one text of a request's body.
bool ReadOneText(const Request& request, std::string& text) {
    WireReader reader(request.body);
    return request.header.count == 1 && reader.Text(text);
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const AppSection& section = store.Section<AppSection>();
    WireWriter body;
    for (const PhoneApp& app : section.apps) {
        body.Raw(EncodeApp(app));
    }
    return Reply{1, static_cast<std::uint32_t>(section.apps.size()), body.Take()};
}

Reply Uninstall(const Request& request, PhoneStore& store) {
    std::string package;
    if (!ReadOneText(request, package)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    return store.Section<AppSection>().Uninstall(package) ? OkReply() : FailedReply();
}

// Target 0 is phone memory, 1 the SD card. The phone's own packages stay where they are.
Reply Move(const Request& request, PhoneStore& store) {
    WireReader reader(request.body);
    std::string package;
    std::int32_t target = 0;
    if (request.header.count != 1 || !reader.Text(package) || !reader.Int32(target) ||
        (target != 0 && target != 1)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    PhoneApp* app = store.Section<AppSection>().Find(package);
    std::int32_t result = kNotMoved;
    if (app && app->type == PhoneApp::kUser) {
        app->storage = target == 1 ? PhoneApp::kSdCard : PhoneApp::kPhoneMemory;
        app->path = UserAppPath(app->package, app->storage);
        result = kMoved;
    }
    return Reply{1, 1, WireWriter().Int32(result).Take()};
}

Reply Record(const Request& request, PhoneStore& store) {
    std::string package;
    if (!ReadOneText(request, package)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    const PhoneApp* app = store.Section<AppSection>().Find(package);
    if (!app) {
        return RefusedRequest();
    }
    return Reply{1, 1, EncodeApp(*app)};
}

// The packages the user installed, the companion app among them: the simulator stands in for
// it, so it counts whether or not its package is in the list (the PC leaves it out of its own
// counts).
std::int32_t CountUserApps(PhoneStore& store) {
    std::int32_t count = 1;
    for (const PhoneApp& app : store.Section<AppSection>().apps) {
        if (app.type == PhoneApp::kUser && app.package != apsis::kCompanionPackage) {
            ++count;
        }
    }
    return count;
}

}  // namespace

void RegisterAppModule(HandlerRegistry& handlers) {
    handlers.Register(module_app, kList, List);
    handlers.Register(module_app, kInstall,
                      [](const Request&, PhoneStore&) { return FailedReply(); });
    handlers.Register(module_app, kUninstall, Uninstall);
    handlers.Register(module_app, kMove, Move);
    handlers.Register(module_app, kRecord, Record);
    RegisterSummaryCounter(module_app, CountUserApps);
}

void RegisterAppInstaller(HandlerRegistry& handlers, PhoneApkInstaller installer) {
    handlers.Register(module_app, kInstall,
                      [installer = std::move(installer)](const Request& request, PhoneStore&) {
                          std::string phonePath;
                          if (!ReadOneText(request, phonePath)) {
                              return RefusedRequest();
                          }
                          return installer(phonePath).empty() ? OkReply() : FailedReply();
                      });
}

}  // namespace vexa::phonesim
