#include "platform/web/web_environment.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "platform/web/app_scheme.h"
#include "platform/web/bridge_dispatch.h"

namespace vexa::web {

void PrepareWebEngine() {
    static bool prepared = false;
    if (prepared || QCoreApplication::instance() != nullptr) {
        return;
    }
    prepared = true;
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
