// The remote view against pages it must not show or follow: a server whose certificate does
// not check out, and a page that asks for a window of its own.
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <thread>

namespace vexa::web {
namespace {

// A certificate for 127.0.0.1 that signs itself: no browser trusts it.
struct SelfSigned {
    // Makes the key first, then fills in the certificate field by field; the signature covers
    // those fields, so signing has to stay the last step.
    SelfSigned() {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from one minute ago until an hour from now, so the dates give the browser no
        // reason to refuse it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate, which makes
        // it self-signed.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    // The certificate holds its own reference to the key, so both are freed here.
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

QVariant RunScript(RemoteHtmlView& view, const QString& script) {
    QVariant result;
    vexa::web::RunScriptAndWait(*view.page(), script, result);
    return result;
}

TEST(RemoteHtmlView, RefusesAPageWhoseCertificateDoesNotCheckOut) {
    SelfSigned identity;
    ASSERT_TRUE(identity.key && identity.cert);
    httplib::SSLServer server(identity.cert, identity.key);
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& out) {
        out.set_content("<html><body>shown</body></html>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Started only once the port is bound, so the address is already known. From here to the join
    // the checks are EXPECT: an ASSERT would return with the thread still joinable, and its
    // destructor would end the program.
    std::thread serving([&] { server.listen_after_bind(); });

    RemoteHtmlView view;
    view.resize(200, 100);
    bool finished = false;
    // Starts as true, so the check below passes only if the handler really reported a failure.
    bool ok = true;
    view.SetLoadFinishedHandler([&](const std::wstring&, bool loaded) {
        finished = true;
        ok = loaded;
    });
    view.Navigate(L"https://127.0.0.1:" + std::to_wstring(port) + L"/");
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_FALSE(ok);
    // A failed load may still leave some document in the view, so the text is compared with the
    // server's own.
    EXPECT_NE(
        RunScript(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString(),
        QStringLiteral("shown"));
    // Makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    serving.join();
}

TEST(RemoteHtmlView, GivesAPageNoWindowOfItsOwn) {
    RemoteHtmlView view;
    view.resize(200, 100);
    bool finished = false;
    view.SetLoadFinishedHandler([&](const std::wstring&, bool) { finished = true; });
    // The markup is given directly, so the page gets a remote address as its base without a
    // server.
    view.setHtml(QStringLiteral("<html><body>remote</body></html>"),
                 QUrl(QStringLiteral("https://example.com/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_EQ(RunScript(view, QStringLiteral("window.open('https://example.com/x') === null")),
              QVariant(true));
}

}  // namespace
}  // namespace vexa::web
