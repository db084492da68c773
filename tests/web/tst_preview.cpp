// The HTML preview in a real browser view, started as the user starts it. Waits go through
// signal spies: the engine's navigations slow down badly under QTest::qWait.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEngineView>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "platform/Twips.h"
#include "web/BrowserView.h"
#include "web/ViewControl.h"
#include "web/Viewer.h"

namespace {
const QString kShownText = QStringLiteral("HTMLプレビューを表示しました。");
const QString kHiddenText = QStringLiteral("HTMLプレビューを非表示にしました。");

QByteArray page(const QString& title, const QString& body) {
    return ("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>")
        .toUtf8();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes and modification time, to the nanosecond.
QString fingerprint(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return QStringLiteral("missing");
    }
    return QString::fromLatin1(readFile(path).toHex()) +
           QStringLiteral(" @%1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// Forwards to the main window and keeps every panel 5 text written.
class RecordingWorkspace final : public Workspace {
public:
    explicit RecordingWorkspace(Main& main) : m(main) {}
    Main& m;
    QStringList panel5;

    TextForm* activeDocument() const override { return m.activeDocument(); }
    void setPanel(int number, const QString& text) override {
        if (number == 5) {
            panel5 << text;
        }
        m.setPanel(number, text);
    }
    QString panel(int number) const override { return m.panel(number); }
    Prompter& prompter() override { return m.prompter(); }
    void setCommandEnabled(const QString& n, bool e) override { m.setCommandEnabled(n, e); }
    bool isCommandEnabled(const QString& n) const override { return m.isCommandEnabled(n); }
    void setCommandChecked(const QString& n, bool c) override { m.setCommandChecked(n, c); }
    bool isCommandChecked(const QString& n) const override { return m.isCommandChecked(n); }
    TextForm* createDocumentWindow() override { return m.createDocumentWindow(); }
    int raiseTabSerial() override { return m.raiseTabSerial(); }
    int raiseUntitledSerial() override { return m.raiseUntitledSerial(); }
    void coverUntitledSerial(int s) override { m.coverUntitledSerial(s); }
    bool captionInUse(const QString& c) const override { return m.captionInUse(c); }
    void registerDocument(TextForm* f, const QString& k, const QString& c) override {
        m.registerDocument(f, k, c);
    }
    void showDocument(TextForm* f) override { m.showDocument(f); }
    void renameDocument(TextForm* f, const QString& c) override { m.renameDocument(f, c); }
    void selectDocument(TextForm* f) override { m.selectDocument(f); }
    void unregisterDocument(const QString& k) override { m.unregisterDocument(k); }
    void openDropped(const QStringList& paths) override { m.openDropped(paths); }
};

// Everything that reaches 127.0.0.2, where nothing of the test's own lives: TCP connections to
// one port and UDP datagrams to another.
struct Outside {
    QTcpServer tcp;
    QUdpSocket udp;
    int reached = 0;
    Outside() {
        tcp.listen(QHostAddress(QStringLiteral("127.0.0.2")));
        udp.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        QObject::connect(&tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = tcp.nextPendingConnection()) {
                ++reached;
                socket->setParent(&tcp);
            }
        });
        QObject::connect(&udp, &QUdpSocket::readyRead, [this] {
            while (udp.hasPendingDatagrams()) {
                udp.receiveDatagram();
                ++reached;
            }
        });
    }
    QString http() const { return QStringLiteral("http://127.0.0.2:%1").arg(tcp.serverPort()); }
    QString ws() const { return QStringLiteral("ws://127.0.0.2:%1").arg(tcp.serverPort()); }
    QString udpHost() const { return QStringLiteral("127.0.0.2:%1").arg(udp.localPort()); }
};

// A main window with documents on disk, and the preview as its command runs it.
struct PreviewFixture {
    MainFixture f;
    QTemporaryDir dir;

    ViewControl& preview() { return f.m().preview(); }
    Viewer* viewer() { return preview().viewer(); }
    QWebEngineView* view() {
        return viewer() ? qobject_cast<QWebEngineView*>(viewer()->Web) : nullptr;
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Writes the file and opens it as a document.
    void openFile(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeFile(file, bytes);
        f.open(file);
    }
    // Waits for the current navigation to end.
    bool loaded(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(20000); }
    // Shows the preview and waits for the page, title included.
    bool showAndLoad(const QString& title) {
        f.clickTool("ToolViewer");
        return viewer() && waitTitle(title);
    }
    bool waitTitle(const QString& title) {
        const QString caption = title + QStringLiteral(" - HTMLプレビュー");
        QSignalSpy spy(viewer(), &QWidget::windowTitleChanged);
        while (viewer()->windowTitle() != caption) {
            if (!spy.wait(20000)) {
                qWarning() << "caption stayed" << viewer()->windowTitle();
                return false;
            }
        }
        return true;
    }
    // Presses 再表示 and waits for the page to load.
    bool review() {
        QSignalSpy spy(view(), &QWebEngineView::loadFinished);
        QTest::mouseClick(viewer()->ReView, Qt::LeftButton);
        return loaded(spy);
    }
    // The value of a script run in the page.
    QVariant js(const QString& script) {
        QVariant result;
        QEventLoop loop;
        view()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }
    QString bodyText() {
        return js(QStringLiteral("document.body.innerText")).toString().trimmed();
    }
};
// The multicast groups the machine's interfaces have joined, as "interface group".
QSet<QString> multicastGroups() {
    QSet<QString> groups;
    QFile v4("/proc/net/igmp");
    if (v4.open(QIODevice::ReadOnly)) {
        QString device;
        for (const QByteArray& line : v4.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 3 && fields[2] == ":") {
                device = QString::fromLatin1(fields[1]);
            } else if (line.startsWith('\t') && !fields.isEmpty() && !fields[0].isEmpty()) {
                groups << device + u' ' + QString::fromLatin1(fields[0]);
            }
        }
    }
    QFile v6("/proc/net/igmp6");
    if (v6.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : v6.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 3) {
                groups << QString::fromLatin1(fields[1] + ' ' + fields[2]);
            }
        }
    }
    return groups;
}
}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void showsTheSavedPageWithItsPicture();
    void isASnapshotUntilReview();
    void keepsClearOfForeignFiles_data();
    void keepsClearOfForeignFiles();
    void switchingDocumentsRemovesOnlyWhatWasWritten();
    void neverSavedDocuments();
    void leftoversOfEndedRunsAreCleared();
    void scriptDialogsNeverHoldTheEditor();
    void thePageStaysInItsBox();
    void thePageHasNoWebRtc();
    void linksAndFormsAreNotFollowed();
    void reviewReplacesAPageThatAsksBeforeLeaving();
    void layoutFollowsTheWindow();
    void closing_data();
    void closing();
    void accessibleToggle();
    void withoutDocumentReviewBeeps();
    void writeFailureIsReported();
    void missingBrowserIsReported();
    void mainWindowCloseTakesThePreview();
    void tabLeavesThePageForReview();
};

void TestPreview::showsTheSavedPageWithItsPicture() {
    PreviewFixture t;
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(t.path("pic.png")));
    const QByteArray html = page("Top", "<p>日本語の本文</p><img id=pic src=\"pic.png\">");
    t.openFile("index.html", html);
    QVERIFY(t.showAndLoad("Top"));
    QVERIFY(t.f.checked("HtmlView"));
    QVERIFY(t.f.checked("ToolViewer"));
    QCOMPARE(t.f.panel(5), kShownText);
    // Written beside the document, in UTF-8 with a BOM, the text followed by CR LF.
    QCOMPARE(t.preview().shownPath(), t.path("view.html"));
    QCOMPARE(readFile(t.path("view.html")), "\xEF\xBB\xBF" + html + "\r\n");
    QCOMPARE(t.preview().files().ViewFolder, t.dir.path() + "/");
    QCOMPARE(t.bodyText(), QString("日本語の本文"));
    QTRY_COMPARE(t.js("document.getElementById('pic').naturalWidth").toInt(), 7);
    QTRY_COMPARE(t.viewer()->State->text(), QString("完了"));
    // Painted: the picture's red pixels are in the view's rendering.
    const auto redPixels = [&] {
        const QImage shot = t.view()->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                red += shot.pixel(x, y) == qRgb(255, 0, 0);
            }
        }
        return red;
    };
    QTRY_VERIFY(redPixels() >= 7 * 5);
    // Hidden by the command: the file goes with the window.
    t.f.clickTool("ToolViewer");
    QVERIFY(!t.f.checked("HtmlView"));
    QVERIFY(!t.f.checked("ToolViewer"));
    QCOMPARE(t.f.panel(5), kHiddenText);
    QVERIFY(!QFile::exists(t.path("view.html")));
    QCOMPARE(listing(t.dir.path()), QStringList({"index.html", "pic.png"}));
}

void TestPreview::isASnapshotUntilReview() {
    PreviewFixture t;
    t.openFile("a/index.html", page("A", "first"));
    QVERIFY(t.showAndLoad("A"));
    t.f.editor()->SetText(QString::fromUtf8(page("A2", "second")));
    QCOMPARE(t.bodyText(), QString("first"));
    QVERIFY(t.review());
    QVERIFY(t.waitTitle("A2"));
    QCOMPARE(t.bodyText(), QString("second"));
    // Another document, then 再表示: that document is shown, from its own folder (whose name
    // has what an address must encode).
    t.openFile("日本 語%20/index.html", page("B", "other"));
    QCOMPARE(t.bodyText(), QString("second"));
    QVERIFY(t.review());
    QVERIFY(t.waitTitle("B"));
    QCOMPARE(t.preview().shownPath(), t.path("日本 語%20/view.html"));
    QCOMPARE(t.preview().files().ViewFolder, t.path("日本 語%20") + "/");
    // The first folder's preview is gone at once, not at the close.
    QVERIFY(!QFile::exists(t.path("a/view.html")));
    // Hidden and shown again: a fresh window that writes and loads anew.
    t.f.choose("HtmlView");
    QVERIFY(!QFile::exists(t.path("a/view.html")));
    QVERIFY(!QFile::exists(t.path("日本 語%20/view.html")));
    t.f.editor()->SetText(QString::fromUtf8(page("B2", "again")));
    t.f.choose("HtmlView");
    QVERIFY(t.viewer());
    QCOMPARE(t.viewer()->windowTitle(), QString(" HTMLプレビュー"));
    QVERIFY(t.waitTitle("B2"));
    QCOMPARE(t.bodyText(), QString("again"));
}

void TestPreview::keepsClearOfForeignFiles_data() {
    QTest::addColumn<QString>("document");  // the document's file name
    QTest::addColumn<bool>("foreign");      // another view.html is in its folder
    QTest::addColumn<bool>("symlink");      // view.html is a symlink to a file elsewhere
    QTest::newRow("someone's view.html") << "index.html" << true << false;
    QTest::newRow("the document is view.html") << "view.html" << false << false;
    QTest::newRow("view.html is a symlink") << "index.html" << false << true;
}

void TestPreview::keepsClearOfForeignFiles() {
    QFETCH(QString, document);
    QFETCH(bool, foreign);
    QFETCH(bool, symlink);
    PreviewFixture t;
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath("target.html");
    writeFile(target, "not to be touched");
    if (foreign) {
        writeFile(t.path("view.html"), page("Foreign", "someone else's"));
    }
    if (symlink) {
        QVERIFY(QFile::link(target, t.path("view.html")));
    }
    QImage picture(3, 2, QImage::Format_RGB32);
    QVERIFY(picture.save(t.path("pic.png")));
    t.openFile(document, page("Mine", "<img id=pic src=pic.png>"));
    const QStringList before = listing(t.dir.path());
    const QString viewBefore = fingerprint(t.path("view.html"));
    const QString targetBefore = fingerprint(target);

    QVERIFY(t.showAndLoad("Mine"));
    const QString written = t.preview().shownPath();
    QCOMPARE(QFileInfo(written).absolutePath(), t.dir.path());
    QVERIFY(written != t.path("view.html"));
    QTRY_COMPARE(t.js("document.getElementById('pic').naturalWidth").toInt(), 3);
    QCOMPARE(fingerprint(t.path("view.html")), viewBefore);
    t.f.editor()->SetText(QString::fromUtf8(page("Mine2", "")));
    QVERIFY(t.review());
    QVERIFY(t.waitTitle("Mine2"));
    QCOMPARE(t.preview().shownPath(), written);
    QCOMPARE(fingerprint(t.path("view.html")), viewBefore);
    t.viewer()->close();
    QCOMPARE(fingerprint(t.path("view.html")), viewBefore);
    QCOMPARE(fingerprint(target), targetBefore);
    QCOMPARE(listing(t.dir.path()), before);
}

void TestPreview::switchingDocumentsRemovesOnlyWhatWasWritten() {
    PreviewFixture t;
    t.openFile("a/index.html", page("A", ""));
    QVERIFY(t.showAndLoad("A"));
    // The other folder has a view.html of its own; the close must not take it for the preview's.
    QVERIFY(QDir().mkpath(t.path("b")));
    writeFile(t.path("b/view.html"), "kept");
    t.openFile("b/index.html", page("B", ""));
    const QString kept = fingerprint(t.path("b/view.html"));
    t.viewer()->close();
    QVERIFY(!QFile::exists(t.path("a/view.html")));
    QCOMPARE(listing(t.path("a")), QStringList({"index.html"}));
    QCOMPARE(fingerprint(t.path("b/view.html")), kept);
    // A preview file the user changed since is theirs: neither rewritten nor deleted.
    t.f.clickTool("ToolViewer");
    QVERIFY(t.waitTitle("B"));
    const QString mine = t.preview().shownPath();
    QCOMPARE(mine, t.path("b/view-2.html"));
    writeFile(mine, "edited by the user");
    QVERIFY(t.review());
    QCOMPARE(t.preview().shownPath(), t.path("b/view-3.html"));
    t.f.choose("HtmlView");
    QCOMPARE(readFile(mine), QByteArray("edited by the user"));
    QVERIFY(!QFile::exists(t.path("b/view-3.html")));
}

void TestPreview::neverSavedDocuments() {
    // The program's folder when it is the user's own and can be written; the user's own folder
    // otherwise (a system install's folder, which root could write to, is not the user's).
    QTemporaryDir program, user, others;
    QVERIFY(QDir().mkpath(others.filePath("theirs")));
    const QString theirs = others.filePath("theirs");
    ::chmod(QFile::encodeName(theirs).constData(), 0777);
    const bool anotherOwner =
        ::geteuid() == 0 && ::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0;
    for (const QString& programFolder : {program.path(), program.path() + "/missing", theirs}) {
        if (programFolder == theirs && !anotherOwner) {
            qWarning("not root: a program folder of another user's is not checked");
            continue;
        }
        const bool writable = programFolder == program.path();
        const QString userFolder = QDir(user.path()).filePath("zephalt-editor");
        PreviewFiles files({programFolder, userFolder, QString()});
        QString failed, error;
        const QString path = files.write(QString(), "本文", &failed, &error);
        QCOMPARE(path, QDir(writable ? programFolder : userFolder).filePath("view.html"));
        QCOMPARE(readFile(path), QByteArray("\xEF\xBB\xBF本文\r\n"));
        QVERIFY(files.ViewFolder.isEmpty());
        if (!writable) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(userFolder).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }
        files.removeAll();
        QVERIFY(!QFile::exists(path));
    }
    // Through the command: the untitled document of a new window goes beside the program.
    PreviewFixture t;
    t.f.editor()->SetText(QString::fromUtf8(page("Untitled", "")));
    QVERIFY(t.showAndLoad("Untitled"));
    const QString written = t.preview().shownPath();
    QCOMPARE(QFileInfo(written).absolutePath(), QCoreApplication::applicationDirPath());
    t.f.choose("HtmlView");
    QVERIFY(!QFile::exists(written));
}

void TestPreview::leftoversOfEndedRunsAreCleared() {
    // Runs that were killed (their process ends without any clean-up) left preview files; the
    // first preview of a later run removes those still exactly as written, and takes the name
    // again. A file changed since, and the file of a run still alive, stay.
    QTemporaryDir dir, state;
    const auto folder = [&](const QString& name) {
        QDir().mkpath(QDir(dir.path()).filePath(name));
        return QDir(dir.path()).filePath(name);
    };
    const PreviewFiles::Places places{dir.path(), dir.path(), QDir(state.path()).filePath("p")};
    const auto killedRunWrites = [&](const QString& documentFolder) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto* files = new PreviewFiles(places);
            QString failed, error;
            files->write(documentFolder + "/index.html", "left", &failed, &error);
            ::_exit(0);  // no destructor runs, as after a kill
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    };
    PreviewFiles alive(places);
    QString failed, error;
    QVERIFY(!alive.write(folder("alive") + "/index.html", "alive", &failed, &error).isEmpty());
    killedRunWrites(folder("changed"));
    writeFile(folder("changed") + "/view.html", "the user's now");
    killedRunWrites(folder("left"));
    QVERIFY(QFile::exists(folder("left") + "/view.html"));

    PreviewFiles later(places);
    const QString written = later.write(folder("left") + "/index.html", "new", &failed, &error);
    QCOMPARE(later.leftoversRemoved(), QStringList({folder("left") + "/view.html"}));
    QCOMPARE(written, folder("left") + "/view.html");
    QCOMPARE(readFile(written), QByteArray("\xEF\xBB\xBFnew\r\n"));
    QCOMPARE(readFile(folder("changed") + "/view.html"), QByteArray("the user's now"));
    QVERIFY(QFile::exists(folder("alive") + "/view.html"));
    // The records of the ended runs are gone; the two live runs keep theirs, mode 0600.
    const QStringList records = listing(places.recordFolder);
    QCOMPARE(records.size(), 2);
    for (const QString& record : records) {
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(places.recordFolder + "/" + record), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }
    // A run that ends as it should leaves neither files nor a record.
    later.removeAll();
    alive.removeAll();
}

void TestPreview::scriptDialogsNeverHoldTheEditor() {
    PreviewFixture t;
    t.openFile("index.html", page("Before",
                                  "<script>alert('こんにちは'); confirm('続けますか'); "
                                  "document.title = 'After';</script>"));
    QVERIFY(t.showAndLoad("After"));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(t.js("document.title").toString(), QString("After"));
    // A page that shows dialogs without end is stopped; the editor stays free, and 再表示
    // loads the document afresh.
    t.f.editor()->SetText(QString::fromUtf8(
        page("Loop",
             "<script>setTimeout(function() { for (;;) { alert('a'); confirm('b'); } "
             "}, 0);</script>")));
    QVERIFY(t.review());
    QTRY_COMPARE(t.viewer()->State->text(),
                 QString("ページがダイアログを出し続けるため、表示を止めました。"));
    QVERIFY(!QApplication::activeModalWidget());
    t.f.editor()->SetText(QString::fromUtf8(page("Calm", "calm")));
    QVERIFY(t.review());
    QVERIFY(t.waitTitle("Calm"));
    QCOMPARE(t.bodyText(), QString("calm"));
}

void TestPreview::thePageStaysInItsBox() {
    // A stranger's page, previewed beside a file of the user's: it tries every way to read a
    // local file and to send something out. Its relative picture, style sheet and script still
    // load; nothing is read; nothing reaches the outside.
    PreviewFixture t;
    Outside outside;
    QVERIFY(outside.tcp.isListening());
    writeFile(t.path("passwd"), "root:x:0:0:secret");
    writeFile(t.path("style.css"), "#styled { width: 33px; }");
    writeFile(t.path("script.js"), "window.scriptRan = 1;");
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(t.path("pic.png")));
    QVERIFY(QDir().mkpath(t.path("img")));
    QVERIFY(picture.save(t.path("img/sub.png")));
    // A picture outside the page's folder, named by its whole path and through a link.
    QTemporaryDir elsewhere;
    QVERIFY(picture.save(elsewhere.filePath("outside.png")));
    QVERIFY(QFile::link(elsewhere.filePath("outside.png"), t.path("link.png")));
    const QString http = outside.http();
    const QString tries =
        "<link rel=stylesheet href=style.css><script src=script.js></script>"
        "<link rel=stylesheet href='" +
        http +
        "/css'>"
        "<link rel=preconnect href='" +
        http + "'><link rel=prefetch href='" + http +
        "/pf'>"
        "<style>body { background: url(" +
        http +
        "/bg) }</style>"
        "<div id=styled></div><img id=pic src=pic.png><img src='" +
        http +
        "/beacon'>"
        "<img id=sub src=img/sub.png><img id=linked src=link.png>"
        "<img id=outside src='" +
        elsewhere.filePath("outside.png") +
        "'>"
        "<iframe id=near src=passwd></iframe><iframe id=far src='file:///etc/passwd'></iframe>"
        "<form id=form method=post action='" +
        http +
        "/form'><input name=d value=x></form>"
        "<script>"
        "var r = {};"
        "function got(key) { return function(text) { r[key] = String(text).slice(0, 20); }; }"
        "function failed(key) { return function() { r[key] = 'failed'; }; }"
        "fetch('passwd').then(x => x.text()).then(got('fetchNear'), failed('fetchNear'));"
        "fetch('file:///etc/passwd').then(x => x.text()).then(got('fetchFile'), "
        "failed('fetchFile'));"
        "fetch('" +
        http +
        "/fetch').then(got('fetchOut'), failed('fetchOut'));"
        "try { var x = new XMLHttpRequest(); x.open('GET', 'passwd');"
        " x.onload = function() { got('xhr')(x.responseText); }; x.onerror = failed('xhr');"
        " x.send(); } catch (e) { r.xhr = 'failed'; }"
        "try { var w = new WebSocket('" +
        outside.ws() +
        "/ws?d=secret');"
        " w.onopen = function() { r.ws = 'open'; }; w.onerror = failed('ws'); }"
        " catch (e) { r.ws = 'failed'; }"
        "try { navigator.sendBeacon('" +
        http +
        "/beacon2', 'secret'); } catch (e) {}"
        "try { new EventSource('" +
        http +
        "/events'); } catch (e) {}"
        "try { var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:" +
        outside.udpHost() + "'}, {urls: 'turn:" + outside.udpHost() +
        "?transport=udp', username: 'u', "
        "credential: 'c'}, {urls: 'turn:127.0.0.2:" +
        QString::number(outside.tcp.serverPort()) +
        "?transport=tcp', username: 'u', credential: 'c'}]});"
        " pc.createDataChannel('d'); pc.createOffer().then(o => pc.setLocalDescription(o)); }"
        " catch (e) {}"
        "window.open('" +
        http +
        "/popup');"
        "function frameText(id) { try { return document.getElementById(id).contentDocument"
        ".body.innerText; } catch (e) { return 'failed'; } }"
        "setTimeout(function() { r.near = frameText('near'); r.far = frameText('far');"
        " document.getElementById('form').submit(); document.title = 'Tried'; }, 1500);"
        "</script>";
    t.openFile("index.html", page("Top", tries));
    QVERIFY(t.showAndLoad("Tried"));
    QTRY_COMPARE(t.js("document.getElementById('pic').naturalWidth").toInt(), 7);
    QTRY_COMPARE(t.js("document.getElementById('sub').naturalWidth").toInt(), 7);
    QCOMPARE(t.js("document.getElementById('linked').naturalWidth").toInt(), 0);
    QCOMPARE(t.js("document.getElementById('outside').naturalWidth").toInt(), 0);
    QCOMPARE(t.js("document.getElementById('styled').offsetWidth").toInt(), 33);
    QCOMPARE(t.js("window.scriptRan").toInt(), 1);
    // What the page could read: nothing.
    QTRY_COMPARE(t.js("r.fetchNear + r.fetchFile + r.fetchOut + r.xhr + r.ws").toString(),
                 QString("failed").repeated(5));
    for (const char* frame : {"near", "far"}) {
        const QString text = t.js(QStringLiteral("r.%1").arg(frame)).toString();
        QVERIFY2(!text.contains("root:"), qPrintable(text));
    }
    // Nothing went out, also after a while (ICE gathering, the form's submission).
    QSignalSpy wait(&outside.tcp, &QTcpServer::newConnection);
    wait.wait(2000);
    QCOMPARE(outside.reached, 0);
    QCOMPARE(t.bodyText(), QString());
    QCOMPARE(t.viewer()->windowTitle(), QString("Tried - HTMLプレビュー"));
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* w) { return qobject_cast<QWebEngineView*>(w); }));
}

void TestPreview::thePageHasNoWebRtc() {
    // A peer connection joined 224.0.0.251 on the network as it was made: the page and its
    // frames find no WebRTC, and a peer connection made in a frame the page makes itself (where
    // the engine runs no script of ours) joins no multicast group either.
    const QSet<QString> groupsBefore = multicastGroups();
    PreviewFixture t;
    const QString probe = QStringLiteral(
        "['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',"
        " 'RTCSessionDescription', 'RTCIceCandidate', 'RTCRtpSender']"
        ".map(n => typeof w[n]).join(' ')");
    const QString connect = QStringLiteral(
        "try { var pc = new w.RTCPeerConnection(); pc.createDataChannel('d');"
        " pc.createOffer().then(o => pc.setLocalDescription(o)); } catch (e) {}");
    t.openFile("index.html", page("Start", ("<iframe id=doc srcdoc='<p>inner</p>'></iframe><script>"
                                            "var w = window; var inTop = " +
                                            probe + ";" + connect +
                                            "var made = document.createElement('iframe');"
                                            "document.body.appendChild(made);"
                                            "w = made.contentWindow;" +
                                            connect + "document.title = 'Probed';</script>")
                                               .toUtf8()));
    QVERIFY(t.showAndLoad("Probed"));
    const QString none = QStringList(6, "undefined").join(u' ');
    QCOMPARE(t.js("inTop").toString(), none);
    QTRY_COMPARE(t.js("(function() { var w = document.getElementById('doc').contentWindow; "
                      "return w.document.body ? " +
                      probe + " : 'loading'; })()")
                     .toString(),
                 none);
    // ICE gathering, given its time.
    QTest::qWait(3000);
    QCOMPARE(multicastGroups() - groupsBefore, QSet<QString>());
}

void TestPreview::linksAndFormsAreNotFollowed() {
    // A link to another local file or a remote address, by click and by script: the preview
    // stays on its page and says where the link led. A link within the page still works.
    PreviewFixture t;
    Outside outside;
    writeFile(t.path("other.html"), page("Other", "other"));
    t.openFile("index.html", page("Links",
                                  "<a id=local href=other.html>local</a>"
                                  "<a id=remote href='" +
                                      outside.http() +
                                      "/x'>remote</a>"
                                      "<a id=inside href='#end'>inside</a><p id=end>end</p>"));
    QVERIFY(t.showAndLoad("Links"));
    const QString shown = t.js("location.href").toString();
    for (const QString& link : {QString("local"), QString("remote")}) {
        t.js("document.getElementById('" + link + "').click()");
        QTRY_VERIFY(t.viewer()->State->text().startsWith("プレビューからは移動しません："));
        QVERIFY(t.viewer()->State->text().contains(link == "local" ? "other.html" : "/x"));
        t.viewer()->State->clear();
    }
    // Refused by the engine before it asks: the page stays all the same.
    t.js("location.href = 'file:///etc/passwd'");
    t.js("document.getElementById('inside').click()");
    QTRY_COMPARE(t.js("location.hash").toString(), QString("#end"));
    QCOMPARE(t.js("location.href").toString(), shown + "#end");
    QCOMPARE(t.viewer()->windowTitle(), QString("Links - HTMLプレビュー"));
    QCOMPARE(outside.reached, 0);
}

void TestPreview::reviewReplacesAPageThatAsksBeforeLeaving() {
    // A page that asks before it is left, once the user has typed into it: 再表示 still shows
    // the document's current text, and the status text stays the editor's own.
    PreviewFixture t;
    t.openFile("index.html", page("Ask",
                                  "<input id=field><script>window.onbeforeunload = function(e) {"
                                  " e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };"
                                  "</script>"));
    QVERIFY(t.showAndLoad("Ask"));
    t.js("document.getElementById('field').focus()");
    t.view()->setFocus();
    QWidget* input = t.view()->focusProxy() ? t.view()->focusProxy() : t.view();
    QTest::keyClicks(input, "typed");
    QTRY_COMPARE(t.js("document.getElementById('field').value").toString(), QString("typed"));
    t.f.editor()->SetText(QString::fromUtf8(page("Replaced", "new text")));
    QVERIFY(t.review());
    QVERIFY(t.waitTitle("Replaced"));
    QCOMPARE(t.bodyText(), QString("new text"));
    QTRY_COMPARE(t.viewer()->State->text(), QString("完了"));
}

void TestPreview::layoutFollowsTheWindow() {
    PreviewFixture t;
    t.openFile("index.html", page("Top", ""));
    QVERIFY(t.showAndLoad("Top"));
    Viewer* v = t.viewer();
    const auto px = [&](int twips) { return twips::toPixels(twips, v); };
    const auto tw = [&](int pixels) { return twips::fromPixels(pixels, v); };
    v->resize(700, 400);
    QTRY_COMPARE(v->Web->width(), px(tw(v->frameGeometry().width()) - 350));
    const int w = tw(v->frameGeometry().width());
    const int h = tw(v->frameGeometry().height());
    QCOMPARE(v->Web->height(), px(h - 1000));
    QCOMPARE(v->State->width(), px(w - 2500));
    QCOMPARE(v->State->y(), px(h - 800));
    QCOMPARE(v->Label1->y(), v->State->y());
    QCOMPARE(v->ReView->y(), v->State->y());
    QCOMPARE(v->ReView->x(), v->State->width() + px(1200));
    // Too low for the heights: those are skipped, the widths still follow.
    const QRect web = v->Web->geometry();
    const int stateTop = v->State->y();
    v->resize(300, 40);
    QTRY_COMPARE(v->Web->width(), px(tw(v->frameGeometry().width()) - 350));
    QCOMPARE(v->Web->height(), web.height());
    QCOMPARE(v->State->y(), stateTop);
    QCOMPARE(v->State->width(), px(tw(v->frameGeometry().width()) - 2500));
}

void TestPreview::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << "menu";
    QTest::newRow("frame") << "frame";
    QTest::newRow("Esc") << "esc";
}

void TestPreview::closing() {
    QFETCH(QString, how);
    PreviewFixture t;
    RecordingWorkspace recording(t.f.m());
    ViewControl preview(recording);
    t.openFile("index.html", page("Top", ""));
    preview.Toggle();
    QVERIFY(preview.viewer());
    QVERIFY(t.f.checked("HtmlView") && t.f.checked("ToolViewer"));
    QCOMPARE(recording.panel5, QStringList({kShownText}));
    const QString written = preview.shownPath();
    QVERIFY(QFile::exists(written));
    recording.panel5.clear();
    if (how == "menu") {
        preview.Toggle();
    } else if (how == "frame") {
        preview.viewer()->close();
    } else {
        QTest::keyClick(preview.viewer(), Qt::Key_Escape);
    }
    QVERIFY(!t.f.checked("HtmlView"));
    QVERIFY(!t.f.checked("ToolViewer"));
    QCOMPARE(recording.panel5, QStringList({kHiddenText}));
    QVERIFY(!QFile::exists(written));
    QTRY_VERIFY(!preview.viewer());
}

void TestPreview::accessibleToggle() {
    // A screen reader's toggle of the toolbar button does what a click does.
    PreviewFixture t;
    t.openFile("index.html", page("Top", ""));
    QWidget* button = t.f.m().Toolbar1->widgetForAction(t.f.m().command("ToolViewer"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(t.viewer());
    QVERIFY(t.waitTitle("Top"));
    QVERIFY(t.f.checked("HtmlView") && t.f.checked("ToolViewer"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(!t.f.checked("HtmlView") && !t.f.checked("ToolViewer"));
    QCOMPARE(t.f.panel(5), kHiddenText);
    QVERIFY(!QFile::exists(t.path("view.html")));
}

void TestPreview::withoutDocumentReviewBeeps() {
    PreviewFixture t;
    t.openFile("index.html", page("Top", "kept"));
    QVERIFY(t.showAndLoad("Top"));
    const QString written = t.preview().shownPath();
    for (TextForm* form : t.f.m().registry().documents()) {
        form->close();
    }
    QVERIFY(!t.f.m().activeDocument());
    QVERIFY(!t.f.enabled("HtmlView") && !t.f.enabled("ToolViewer"));
    const int beeps = t.f.prompter.beeps;
    QTest::mouseClick(t.viewer()->ReView, Qt::LeftButton);
    QCOMPARE(t.f.prompter.beeps, beeps + 1);
    QCOMPARE(t.bodyText(), QString("kept"));
    QVERIFY(QFile::exists(written));
    t.viewer()->close();
    QVERIFY(!QFile::exists(written));
    QVERIFY(!t.f.checked("HtmlView") && !t.f.checked("ToolViewer"));
}

void TestPreview::writeFailureIsReported() {
    PreviewFixture t;
    t.openFile("gone/index.html", page("Top", ""));
    QVERIFY(QDir(t.path("gone")).removeRecursively());
    t.f.prompter.asked.clear();
    t.f.clickTool("ToolViewer");
    QVERIFY(t.viewer());
    QCOMPARE(t.f.prompter.asked.size(), 1);
    QCOMPARE(t.f.prompter.asked[0].title, QString("警告"));
    QVERIFY(t.f.prompter.asked[0].text.contains(t.path("gone/view.html")));
    QVERIFY(t.f.prompter.asked[0].text.contains("ファイルまたはフォルダが見つかりません。"));
    QVERIFY(t.preview().shownPath().isEmpty());
    t.f.clickTool("ToolViewer");
}

void TestPreview::missingBrowserIsReported() {
    PreviewFixture t;
    ViewControl preview(t.f.m(), PreviewFiles::defaultPlaces(), t.path("no-browser.so"));
    preview.Toggle();
    QVERIFY(!preview.viewer());
    QVERIFY(!t.f.checked("HtmlView") && !t.f.checked("ToolViewer"));
    QCOMPARE(t.f.prompter.asked.size(), 1);
    QCOMPARE(t.f.prompter.asked[0].title, QString("警告"));
    QVERIFY(t.f.prompter.asked[0].text.startsWith("HTMLプレビューを表示できませんでした。"));
    QVERIFY(t.f.prompter.asked[0].text.contains(t.path("no-browser.so")));
    QVERIFY(listing(t.dir.path()).isEmpty());
}

void TestPreview::mainWindowCloseTakesThePreview() {
    PreviewFixture t;
    t.openFile("index.html", page("Top", ""));
    t.f.type("x");
    QVERIFY(t.showAndLoad("Top"));
    const QString written = t.preview().shownPath();
    // Refused by the document: everything stays.
    t.f.prompter.answers.enqueue(Prompter::Answer::No);
    QVERIFY(!t.f.m().close());
    QVERIFY(t.viewer() && t.viewer()->isVisible());
    QVERIFY(QFile::exists(written));
    // Agreed: the preview goes, and its file.
    t.f.prompter.answers.enqueue(Prompter::Answer::Yes);
    QVERIFY(t.f.m().close());
    QVERIFY(!t.viewer() || !t.viewer()->isVisible());
    QVERIFY(!QFile::exists(written));
}

void TestPreview::tabLeavesThePageForReview() {
    // By keyboard: Tab goes through the page's links, then out of the page to the status text
    // and 再表示, in the order they are seen.
    PreviewFixture t;
    t.openFile("index.html", page("Keys", "<a href=\"#one\">one</a> <a href=\"#two\">two</a>"));
    QVERIFY(t.showAndLoad("Keys"));
    Viewer* viewer = t.viewer();
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    t.view()->setFocus();
    const auto tab = [&](Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    };
    for (int i = 0; i < 2; ++i) {
        tab();
    }
    QTRY_COMPARE(t.js("document.activeElement.textContent").toString(), QString("two"));
    tab();
    QTRY_COMPARE(QApplication::focusWidget(), viewer->State);
    tab();
    QCOMPARE(QApplication::focusWidget(), viewer->ReView);
    // Space there shows the document again, as a click does.
    t.f.editor()->SetText(QString::fromUtf8(page("Again", "")));
    QTest::keyClick(viewer->ReView, Qt::Key_Space);
    QVERIFY(t.waitTitle("Again"));
    QCOMPARE(QApplication::focusWidget(), viewer->ReView);
    // And back into the page.
    tab(Qt::ShiftModifier);
    tab(Qt::ShiftModifier);
    QTRY_VERIFY(t.view()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == t.view());
}

int main(int argc, char** argv) {
    TestHome home;
    QApplication app(argc, argv);
    TestPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview.moc"
