/*
 * Carries one update from the manifest check to the restart of the main program, in a single pass
 * through Update. CheckManifest yields the offered version and address; the package and its
 * signature are then downloaded, verified and handed to InstallPackage. The Run struct passes the
 * settings, the cancel flag and the report callback through all stages. A stage that fails posts
 * its own final step and returns, so the caller must stop without posting another. RunUpdate wraps
 * the pass and turns an exception into a final step as well.
 */
#include "updater/renovix/update_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "outside/jotter/jotter.h"
#include "platform/base/named_object.h"
#include "platform/base/process.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "updater/renovix/package_download.h"
#include "updater/renovix/package_file.h"
#include "updater/renovix/package_install.h"
#include "updater/vernix/vernix.h"

namespace vexa::renovix {
namespace {

constexpr std::size_t kMaxSignatureBytes = 1024;
constexpr char kDownloadName[] = "Vexa_Renovix_Temp.zip";

// Holds references only, so it must not outlive the arguments of RunUpdate; the work is done
// synchronously within that call.
struct Run {
    const WorkerSettings& settings;
    const std::atomic<bool>& cancel;
    const std::function<void(const StepReport&)>& report;

    void Post(unsigned step, int code = 0) { report(StepReport{step, code, 0, 0}); }
    void Progress(unsigned step, std::uint64_t total, std::uint64_t done) {
        report(StepReport{step, 0, static_cast<std::uint32_t>(total),
                          static_cast<std::uint32_t>(done)});
    }
    // Posts the final step itself when the flag is set, so a caller that gets true just returns.
    bool Canceled() {
        if (cancel.load()) {
            Post(kStepFailed, kCodeCanceled);
            return true;
        }
        return false;
    }
};

// Strips trailing slashes so that paths can be built by adding "/name": "/opt/app//" becomes
// "/opt/app". The size test keeps a lone "/" and also leaves an empty text alone.
std::string InstallFolder(const UpdateArguments& arguments) {
    std::string folder = text::WideToUtf8(arguments.d);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

struct Offer {
    std::string version;
    std::string url;
};

// Step 3: the manifest once more; nothing after a final step was posted.
std::optional<Offer> CheckManifest(Run& run, const std::wstring& credentials) {
    const UpdateArguments& arguments = run.settings.arguments;
    // The library keeps the proxy as a setting of its own, so it has to be set before the check
    // that uses it.
    libVernix_SetProxyInfo(arguments.x.c_str(), credentials.c_str());
    wchar_t version[kVernixVersionChars] = {};
    wchar_t url[kVernixUrlChars] = {};
    wchar_t desc[kVernixDescChars] = {};
    const std::int32_t result =
        libVernix_Check(arguments.ver.c_str(), arguments.url.c_str(), version, url, desc);
    switch (result) {
        case LVSC_INTERNET_ERROR:
            run.Post(kStepCheckFailed, kCodeManifestFailed);
            return std::nullopt;
        case LVSC_BAD_MANIFEST:
            run.Post(kStepCheckFailed, kCodeBadManifest);
            return std::nullopt;
        // Finding nothing newer also ends the run here, as step 48 with code 4, because there is
        // nothing to install.
        case LVSC_UP_TO_DATE:
            run.Post(kStepCheckFailed, kCodeNoPackage);
            return std::nullopt;
        // Results not listed above count as an offer, so a further failure code in the library
        // would need its own case.
        default:
            return Offer{text::WideToUtf8(version), text::WideToUtf8(url)};
    }
}

// A failed start is only logged. The files are already installed by then, and the caller still
// reports completion.
void StartMainProgram(const std::string& installFolder, const std::wstring& app) {
    platform::Process program;
    const std::string path = installFolder + "/" + text::WideToUtf8(app);
    if (!program.Start({path})) {
        LOG_Error("starting %s failed: %s", path.c_str(), program.StartError().c_str());
    }
}

void NotePostUpdateScript(const std::string& installFolder) {
    struct stat status {};
    // lstat looks at the entry itself, so even a link with a missing target is noticed.
    if (::lstat((installFolder + "/UpdateRun.vbs").c_str(), &status) == 0) {
        LOG_Info("UpdateRun.vbs is not run: there is no VBScript host here; ignored.");
    }
}

void Update(Run& run) {
    const UpdateArguments& arguments = run.settings.arguments;
    if (run.Canceled()) {
        return;
    }
    run.Post(kStepCheck);
    // Credentials come as UTF-8 text; like the proxy they go out in the ANSI code page.
    const std::wstring credentials =
        arguments.x.empty() ? std::wstring() : text::Utf8ToWide(run.settings.credentials);
    // The check takes the wide texts, the two downloads take these converted ones. With no proxy
    // the credentials stay empty in both.
    const DownloadProxy proxy{text::WideToAnsi(arguments.x), text::WideToAnsi(credentials)};
    const auto offer = CheckManifest(run, credentials);
    // CheckManifest has already posted step 48 with its code.
    if (!offer) {
        return;
    }
    run.Post(kStepDownload);
    if (run.Canceled()) {
        return;
    }
    const std::string installFolder = InstallFolder(arguments);
    // The work folder object stays in scope until the end, since its descriptor and path are used
    // up to the unpacking.
    auto work = platform::PrivateWorkFolder("renovix", installFolder);
    if (!work) {
        LOG_Error("create temp file failed.");
        run.Post(kStepFailed, kCodePackageFailed);
        return;
    }
    // Both entries are made relative to the open folder descriptor. mkdirat fails when the name
    // exists, so unpacking starts in a new folder.
    platform::UniqueFd file = platform::OpenNewFileNoFollow(work->fd(), kDownloadName);
    if (!file.valid() || ::mkdirat(work->fd(), "Temp_Unzip", 0700) != 0) {
        LOG_Error("create temp file failed.");
        run.Post(kStepFailed, kCodePackageFailed);
        return;
    }
    run.Post(kStepFileReady);
    if (run.Canceled()) {
        return;
    }
    // The cancel flag goes along so that a long transfer can be stopped midway, between the checks
    // made here.
    const DownloadResult downloaded = DownloadToFile(
        offer->url, file.get(), proxy, run.cancel, [&](std::uint64_t total, std::uint64_t done) {
            run.Progress(kStepDownloadProgress, total, done);
        });
    // The signature is looked for beside the package: "x/p.zip" has "x/p.zip.sig". It is requested
    // only after a complete package, so an empty result covers a failure of either download.
    const auto signature =
        downloaded == DownloadResult::kDone
            ? DownloadSmall(offer->url + ".sig", kMaxSignatureBytes, proxy, run.cancel)
            : std::nullopt;
    if (!signature) {
        if (downloaded == DownloadResult::kDone && !run.cancel.load()) {
            LOG_Error("the update package has no signature; nothing is installed.");
        }
        // The flag is read again here because a canceled download also arrives as a missing
        // signature; it selects code 5 instead of 0.
        run.Post(kStepFailed, run.cancel.load() ? kCodeCanceled : kCodePackageFailed);
        return;
    }
    run.Post(kStepInstall);
    // Last point at which canceling takes effect: the pause, the verification and the installation
    // do not read the flag.
    if (run.Canceled()) {
        return;
    }
    LOG_Info("update package downloaded; installing after a pause.");
    std::this_thread::sleep_for(std::chrono::milliseconds(run.settings.pauseMs));
    LOG_Info("installing the update package of version %s.", offer->version.c_str());

    // One read-only mapping of the downloaded file serves both the signature check and the
    // unpacking, so the bytes checked are the bytes installed.
    const platform::UniqueFd reader(
        ::openat(work->fd(), kDownloadName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const auto package = reader.valid() ? MappedPackage::Map(reader.get()) : std::nullopt;
    const auto key = ReadUpdatePublicKey();
    // A missing key logs its own reason and then falls into the common failure below, which posts
    // the step once.
    if (!key) {
        LOG_Error("no update public key in the settings; nothing is installed.");
    }
    // The order matters: both optionals are tested before they are dereferenced for the signature
    // check.
    if (!package || !key || !VerifyPackageSignature(package->Bytes(), *signature, *key)) {
        LOG_Error("the update package does not match its signature; nothing is installed.");
        run.Post(kStepFailed, kCodePackageFailed);
        return;
    }
    // Waiting comes after verification and before the first installed file is touched, so a main
    // program that does not end in time leaves the install folder's program files as they were.
    if (!platform::NamedObject::WaitUntilFree(platform::object_names::kSingleInstance,
                                              run.settings.mainProgramWaitMs)) {
        LOG_Error("the main program is still running; nothing is installed.");
        run.Post(kStepFailed, kCodePackageFailed);
        return;
    }
    // Install progress is measured against the size of the packed file, not the unpacked one.
    const std::uint64_t total = package->Bytes().size();
    InstallRequest request;
    request.installFolder = installFolder;
    request.runningVersion = text::WideToUtf8(arguments.ver);
    request.package = package->Bytes();
    request.unpackFolder = work->path() + "/Temp_Unzip";
    request.progress = [&](std::uint64_t done) { run.Progress(kStepInstallProgress, total, done); };
    if (!InstallPackage(request)) {
        run.Post(kStepFailed, kCodePackageFailed);
        return;
    }
    LOG_Info("update to version %s complete.", offer->version.c_str());
    NotePostUpdateScript(installFolder);
    // The restart comes before the completion report, which keeps step 160 the last thing posted.
    StartMainProgram(installFolder, arguments.app);
    run.Post(kStepComplete);
}

}  // namespace

void RunUpdate(const WorkerSettings& settings, const std::atomic<bool>& cancel,
               const std::function<void(const StepReport&)>& report) {
    Run run{settings, cancel, report};
    try {
        Update(run);
    } catch (const std::exception& error) {
        LOG_Error("the update ended early: %s", error.what());
        run.Post(kStepFailed, kCodePackageFailed);
    }
}

}  // namespace vexa::renovix
