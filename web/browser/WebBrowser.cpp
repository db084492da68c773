// The browser view plugin: a QWebEngineView that loads the preview file and reports its status
// text and title. Loaded by the preview on first use, so that the engine costs nothing until then.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QObject>
#include <QOpenGLContext>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "web/BrowserView.h"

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
const QString kNoHelper = QStringLiteral("ブラウザーの部品 %1 が見つかりません。");

// A page whose script dialogs never block: alert() is shown as status text, confirm() and
// prompt() are answered as if cancelled. (The engine's own boxes are modal and would hold the
// editor and the page's load until closed.)
class QuietPage final : public QWebEnginePage {
public:
    QuietPage(QObject* parent, std::function<void(const QString&)>& status)
        : QWebEnginePage(parent), status_(status) {}

protected:
    void javaScriptAlert(const QUrl&, const QString& msg) override { report(msg); }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        report(msg);
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString*) override {
        report(msg);
        return false;
    }

private:
    void report(const QString& msg) {
        if (status_) {
            status_(kPageMessage.arg(msg));
        }
    }
    std::function<void(const QString&)>& status_;
};

class WebBrowser final : public QWebEngineView, public BrowserView {
public:
    explicit WebBrowser(QWidget* parent) : QWebEngineView(parent) {
        setObjectName(QStringLiteral("Web"));
        setPage(new QuietPage(this, StatusTextChange));
        connect(this, &QWebEngineView::loadStarted, this, [this] { setLoadText(kLoading); });
        connect(this, &QWebEngineView::loadProgress, this,
                [this](int percent) { setLoadText(kLoadingPercent.arg(percent)); });
        connect(this, &QWebEngineView::loadFinished, this,
                [this](bool ok) { setLoadText(ok ? kDone : kFailed); });
        // A hovered link's address, and the load's state again once the pointer leaves it.
        connect(page(), &QWebEnginePage::linkHovered, this,
                [this](const QString& url) { status(url.isEmpty() ? loadText_ : url); });
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [this] { setLoadText(kRendererGone); });
        connect(this, &QWebEngineView::titleChanged, this, [this](const QString& title) {
            if (TitleChange) {
                TitleChange(title);
            }
        });
    }

    QWidget* widget() override { return this; }
    void Navigate(const QString& path) override { load(QUrl::fromLocalFile(path)); }

private:
    void setLoadText(const QString& text) {
        loadText_ = text;
        status(text);
    }
    void status(const QString& text) {
        if (StatusTextChange) {
            StatusTextChange(text);
        }
    }
    QString loadText_;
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
        shareOpenGLContexts();
        return new WebBrowser(parent);
    }
};

#include "WebBrowser.moc"
