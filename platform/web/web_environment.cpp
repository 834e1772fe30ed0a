#include "platform/web/web_environment.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "platform/web/app_scheme.h"
#include "platform/web/bridge_dispatch.h"

namespace vexa::web {

namespace {
// The graphics-driver variable that Qt WebEngine sets when it makes its first profile.
constexpr char kWebEngineSetsVariable[] = "force_s3tc_enable";
}  // namespace

void PrepareWebEngine() {
    static bool prepared = false;
    if (prepared || QCoreApplication::instance() != nullptr) {
        return;
    }
    prepared = true;
    // Qt WebEngine adds that variable on the user-interface thread. Adding a variable can move
    // the whole environment, under a thread that is reading it to start a child; set here,
    // before any thread exists, that later write only replaces the value.
    ::setenv(kWebEngineSetsVariable, "true", 0);
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

// Runs before main, so that programs and tests need no call of their own.
const bool kPreparedAtStart = (PrepareWebEngine(), true);

QWebEngineProfile* MakeProfile(bool serveAppScheme) {
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    // Own pages read data files that change under the same address: nothing is kept.
    profile->setHttpCacheType(serveAppScheme ? QWebEngineProfile::NoCache
                                             : QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    if (serveAppScheme) {
        profile->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(profile));
    }
    return profile;
}

}  // namespace

QWebEngineProfile* LocalProfile() {
    (void)kPreparedAtStart;
    static QWebEngineProfile* profile = MakeProfile(true);
    return profile;
}

QWebEngineProfile* RemoteProfile() {
    static QWebEngineProfile* profile = MakeProfile(false);
    return profile;
}

}  // namespace vexa::web
