// The browser view plugin: a QWebEngineView that shows the preview file, boxed in (see
// PreviewSandbox.h), and reports its status text and title. Loaded by the preview on first use,
// so that the engine costs nothing until then.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QObject>
#include <QOpenGLContext>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <utility>

#include "web/BrowserView.h"
#include "web/browser/PreviewSandbox.h"

// QtGui's context that every OpenGL context shares with (exported, declared only privately).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
const QString kLoading = QStringLiteral("ページを読み込んでいます…");
const QString kLoadingPercent = QStringLiteral("ページを読み込んでいます… %1%");
const QString kDone = QStringLiteral("完了");
const QString kFailed = QStringLiteral("ページを表示できませんでした。");
const QString kRendererGone =
    QStringLiteral("ページを表示するプロセスが終了しました。再表示してください。");
const QString kPageMessage = QStringLiteral("ページのメッセージ：%1");
const QString kNotFollowed = QStringLiteral("プレビューからは移動しません：%1");
const QString kStopped = QStringLiteral("ページがダイアログを出し続けるため、表示を止めました。");
const QString kNoHelper = QStringLiteral("ブラウザーの部品 %1 が見つかりません。");

// A page that shows more dialogs than this in a row, each within a second of the one before, is
// stopped (however fast the machine lets it show them).
constexpr int kDialogsInARow = 10;
// The status text follows a page's messages at most this often.
constexpr int kMessageIntervalMs = 200;

// The question the engine asks through javaScriptConfirm() before it leaves a page that has a
// beforeunload handler (its own text, translated as the engine translates it).
QString leaveQuestion() {
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// The preview's page. Its script dialogs never block (the engine's own boxes are modal and
// would hold the editor and the page's load until closed): alert() is shown as status text,
// confirm() and prompt() are answered as if cancelled. It stays on the preview file: links and
// forms that would lead elsewhere are not followed.
class PreviewPage final : public QWebEnginePage {
public:
    struct Hooks {
        std::function<void(const QString&)> message;  // a dialog's text or a refused link
        std::function<void()> flooding;               // too many dialogs
    };
    PreviewPage(QObject* parent, Hooks hooks)
        : QWebEnginePage(preview_sandbox::profile(), parent), hooks_(std::move(hooks)) {
        connect(this, &QWebEnginePage::loadFinished, this, [this] { leaving_ = false; });
    }

    const QUrl& target() const { return target_; }
    bool isLoading() const { return leaving_; }

    void open(const QUrl& url) {
        target_ = url;
        // Our own navigation: a beforeunload handler of the page shown does not keep it.
        leaving_ = true;
        flooded_ = false;
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isMainFrame) {
            if (url == target_ || type == NavigationTypeReload) {
                return true;
            }
            hooks_.message(kNotFollowed.arg(url.toDisplayString()));
            return false;
        }
        // Frames: the scheme's files, and what lives in the page itself.
        const QString scheme = url.scheme();
        return !preview_sandbox::pathOf(url).isEmpty() || scheme == QLatin1String("about") ||
               scheme == QLatin1String("data") || scheme == QLatin1String("blob");
    }
    void javaScriptAlert(const QUrl&, const QString& msg) override { dialog(msg); }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        if (leaving_ && msg == leaveQuestion()) {
            return true;
        }
        dialog(msg);
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString*) override {
        dialog(msg);
        return false;
    }
    // The page's console is not the editor's: a page that logs in a loop costs nothing.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    void dialog(const QString& msg) {
        // A page stopped for its dialogs says nothing more until the next one is loaded (the
        // engine may pass on a few more while it stops it, slowly on a loaded machine).
        if (flooded_) {
            return;
        }
        if (!burst_.isValid() || burst_.elapsed() > 1000) {
            dialogs_ = 0;
        }
        burst_.start();
        if (++dialogs_ > kDialogsInARow) {
            flooded_ = true;
            hooks_.flooding();
            return;
        }
        hooks_.message(kPageMessage.arg(msg));
    }

    Hooks hooks_;
    QUrl target_;
    bool leaving_ = false;
    bool flooded_ = false;
    QElapsedTimer burst_;
    int dialogs_ = 0;
};

class WebBrowser final : public QWebEngineView, public BrowserView {
public:
    explicit WebBrowser(QWidget* parent) : QWebEngineView(parent) {
        setObjectName(QStringLiteral("Web"));
        messages_.setSingleShot(true);
        messages_.setInterval(kMessageIntervalMs);
        connect(&messages_, &QTimer::timeout, this, [this] {
            if (!pendingMessage_.isEmpty()) {
                status(std::exchange(pendingMessage_, QString()));
                messages_.start();
            }
        });
        newPage();
        connect(this, &QWebEngineView::loadProgress, this, [this](int percent) {
            if (page_->isLoading()) {
                setLoadText(kLoadingPercent.arg(percent));
            }
        });
        connect(this, &QWebEngineView::titleChanged, this, [this](const QString& title) {
            if (TitleChange) {
                TitleChange(shownTitle(title));
            }
        });
    }

    QWidget* widget() override { return this; }
    void Navigate(const QString& path) override {
        // A page stopped for its dialogs is replaced by a fresh one, which the load then fills.
        if (stopped_) {
            stopped_ = false;
            newPage();
        }
        preview_sandbox::allowFolder(QFileInfo(path).absolutePath());
        page_->open(preview_sandbox::urlOf(path));
    }

private:
    void newPage() {
        PreviewPage* old = page_;
        page_ =
            new PreviewPage(this, {[this](const QString& text) { message(text); },
                                   [this] { QTimer::singleShot(0, this, [this] { stop(); }); }});
        // A hovered link's address, and the load's state again once the pointer leaves it.
        connect(page_, &QWebEnginePage::linkHovered, this,
                [this](const QString& url) { status(url.isEmpty() ? loadText_ : url); });
        // The load of the preview file; a link that was not followed leaves the text as it is.
        connect(page_, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo& info) {
                    if (info.url().adjusted(QUrl::RemoveFragment) != page_->target()) {
                        return;
                    }
                    switch (info.status()) {
                        case QWebEngineLoadingInfo::LoadStartedStatus:
                            setLoadText(kLoading);
                            break;
                        case QWebEngineLoadingInfo::LoadSucceededStatus:
                            setLoadText(kDone);
                            break;
                        default:
                            setLoadText(kFailed);
                            break;
                    }
                });
        connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                [this] { setLoadText(kRendererGone); });
        setPage(page_);
        if (old) {
            old->deleteLater();
        }
    }
    // The page keeps showing dialogs: it is dropped (its renderer ends with it) and the view
    // shows an empty page until the next load.
    void stop() {
        if (stopped_) {
            return;
        }
        stopped_ = true;
        // A message the page showed before, still waiting for its turn, would cover the stop's.
        pendingMessage_.clear();
        messages_.stop();
        newPage();
        setLoadText(kStopped);
    }
    // The engine reports a page without a title by its address: the file's name stands for it.
    QString shownTitle(const QString& title) const {
        const QString path = preview_sandbox::pathOf(QUrl(title));
        return path.isEmpty() || title != url().toString() ? title : QFileInfo(path).fileName();
    }
    // Page messages follow one another in the status text at most every kMessageIntervalMs.
    void message(const QString& text) {
        if (messages_.isActive()) {
            pendingMessage_ = text;
            return;
        }
        status(text);
        messages_.start();
    }
    void setLoadText(const QString& text) {
        loadText_ = text;
        status(text);
    }
    void status(const QString& text) {
        if (StatusTextChange) {
            StatusTextChange(text);
        }
    }
    PreviewPage* page_ = nullptr;
    bool stopped_ = false;
    QString loadText_;
    QTimer messages_;
    QString pendingMessage_;
};

// The engine ends the process when its helper program or its resources are missing: look first.
QString missingPart() {
    const QString process = qEnvironmentVariableIsSet("QTWEBENGINE_PROCESS_PATH")
                                ? qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH")
                                : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                      QStringLiteral("/QtWebEngineProcess");
    if (!QFileInfo(process).isExecutable()) {
        return process;
    }
    const QString resources = QLibraryInfo::path(QLibraryInfo::DataPath) +
                              QStringLiteral("/resources/qtwebengine_resources.pak");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_RESOURCES_PATH") && !QFileInfo::exists(resources)) {
        return resources;
    }
    return {};
}

// The engine draws through OpenGL contexts shared with the application's. The application is
// not asked to share its contexts from its start (on X that alone costs some 60 ms of every
// start-up), and the engine does not set sharing up when it is loaded late, as here: set up the
// shared context now, before the first view, as the engine would have at start-up. Where the
// platform has no OpenGL (offscreen) the engine renders without it.
void shareOpenGLContexts() {
    if (qt_gl_global_share_context()) {
        return;
    }
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}
}  // namespace

class WebBrowserFactory final : public QObject, public BrowserFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZEPHALT_BROWSER_FACTORY_IID)
    Q_INTERFACES(BrowserFactory)
public:
    BrowserView* create(QWidget* parent, QString* error) override {
        if (const QString missing = missingPart(); !missing.isEmpty()) {
            *error = kNoHelper.arg(missing);
            return nullptr;
        }
        static const bool prepared = [] {
            shareOpenGLContexts();
            preview_sandbox::prepareEngine();
            return true;
        }();
        Q_UNUSED(prepared);
        return new WebBrowser(parent);
    }
};

#include "WebBrowser.moc"
