#include "web/browser/PreviewSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace preview_sandbox {
const char* const kScheme = "zephalt-preview";

namespace {
const QString kHost = QStringLiteral("preview");

// WebRTC's UDP is switched off, and everything else it would open goes to a proxy at an address
// no TCP connection can be made to (the broadcast address), loopback included: a page's peer
// connection reaches nobody. Nor does it name its host by multicast DNS, which would join
// 224.0.0.251 on the network as the connection is made (the engine adds the feature to its own
// list of those switched off). The page's own requests never get as far as the proxy (the
// interceptor blocks them); this is for what does not pass the interceptor.
const char* const kEngineFlags =
    " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
    " --disable-features=WebRtcHideLocalIpsWithMdns"
    " --proxy-server=http://255.255.255.255:9 --proxy-bypass-list=<-loopback>";

// WebRTC is taken out of the page's documents before their own scripts run, those of its
// frames included. (A frame the page makes itself without an address keeps it: the engine runs
// no script there. The engine's flags hold for that one.)
QWebEngineScript withoutWebRtc() {
    QWebEngineScript script;
    script.setName(QStringLiteral("zephalt-no-webrtc"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(
        "(function () {"
        "  for (const name of Object.getOwnPropertyNames(window)) {"
        "    if (/^(webkit)?RTC/.test(name)) {"
        "      try { delete window[name]; } catch (e) {}"
        "      if (name in window) {"
        "        try { Object.defineProperty(window, name, {value: undefined}); } catch (e) {}"
        "      }"
        "    }"
        "  }"
        "})();"));
    return script;
}

// The folder whose files are served, with its final separator.
QString& allowed() {
    static QString folder;
    return folder;
}

// Serves the regular files of the allowed folder (and its subfolders) by path, read as they
// are; a link that leads out of it is not followed out. A FIFO or a device would block or never
// end: only regular files are opened, without blocking.
class FileHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QString path = pathOf(job->requestUrl());
        const QString real = QFileInfo(path).canonicalFilePath();
        if (path.isEmpty() || job->requestMethod() != "GET" || allowed().isEmpty() ||
            !real.startsWith(allowed())) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) {
                ::close(fd);
            }
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* file = new QFile(job);
        if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        const QByteArray type =
            QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
        job->reply(type, file);
    }
};

// Lets through only the files of the scheme, and of those nothing a script reads or sends
// (XHR and fetch, beacons, reports, WebSockets, prefetches).
class Guard final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        switch (info.resourceType()) {
            case QWebEngineUrlRequestInfo::ResourceTypeXhr:
            case QWebEngineUrlRequestInfo::ResourceTypePing:
            case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
            case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
            case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
            case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
            case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
            case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
                info.block(true);
                return;
            default:
                break;
        }
        if (pathOf(info.requestUrl()).isEmpty()) {
            info.block(true);
        }
    }
};
}  // namespace

void allowFolder(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    allowed() = real.isEmpty() ? QString() : real + QLatin1Char('/');
}

void prepareEngine() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Each document its own opaque origin: no script reads another file, nor a frame of one.
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + kEngineFlags);
}

QWebEngineProfile* profile() {
    static QWebEngineProfile* profile = [] {
        // The engine reads its flags when its first profile is made; the programs the editor
        // starts later are not given them.
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        auto* made = new QWebEngineProfile(QCoreApplication::instance());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.left(flags.size() - qstrlen(kEngineFlags)));
        if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty()) {
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        }
        made->installUrlSchemeHandler(kScheme, new FileHandler(made));
        made->setUrlRequestInterceptor(new Guard(made));
        QWebEngineSettings* settings = made->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        made->scripts()->insert(withoutWebRtc());
        return made;
    }();
    return profile;
}

QUrl urlOf(const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(kHost);
    url.setPath(path);
    return url;
}

QString pathOf(const QUrl& url) {
    if (url.scheme() != QLatin1String(kScheme) || url.host() != kHost ||
        !url.path(QUrl::FullyDecoded).startsWith(QLatin1Char('/'))) {
        return {};
    }
    return url.path(QUrl::FullyDecoded);
}
}  // namespace preview_sandbox
