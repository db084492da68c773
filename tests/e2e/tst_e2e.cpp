// The real program under Xvfb, driven by real key presses (xdotool): type two lines, save them
// through the real save dialog reached from the file menu by its access key, check the bytes on
// disk, and leave through the menu again (up from its first item wraps to 終了). And unsaved
// typing that outlives the program killed or told to end, restored at the next start. And the
// HTML preview shown and hidden with its toolbar button.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "../support/Bytes.h"
#include "../support/DyingWriter.h"

namespace {
// Runs xdotool; its standard output, trimmed.
QString xdotool(const QStringList& args, int timeoutMs = 20000) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
}

// The first visible window whose title holds the text, waiting up to 20 s for it to appear.
QString waitForWindow(const QString& title) {
    for (int i = 0; i < 200; ++i) {
        const QString id = xdotool({"search", "--onlyvisible", "--name", title});
        if (!id.isEmpty()) {
            return id;
        }
        QTest::qWait(100);
    }
    return QString();
}

// The editor's main window once it is up, given the keyboard focus; "" if it never came.
QString focusedMainWindow() {
    const QString main = waitForWindow(QStringLiteral("Zephalt Editor"));
    if (!main.isEmpty()) {
        QTest::qWait(1000);
        xdotool({"windowfocus", "--sync", main});
    }
    return main;
}

// The environment of a helper program with a window on the test's X display (whatever platform
// the test itself was given), its leaks not counted.
QProcessEnvironment onTheDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

// Where a window is on the screen.
QRect geometryOf(const QString& window) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
    p.waitForFinished(20000);
    QMap<QString, int> values;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n')) {
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

void keys(const QStringList& names) {
    xdotool(QStringList{"key", "--delay", "60"} + names);
    QTest::qWait(300);
}

// Saves the active document through 上書き保存, the third item of the file menu.
void saveFromTheMenu() {
    keys({"alt+f"});
    keys({"Down", "Down", "Return"});
}

// The editor as a child process with a home of its own.
struct Editor {
    QProcess process;
    // channels: ForwardedOutputChannel keeps standard error for the test to read.
    explicit Editor(const QString& home, const QStringList& files = {},
                    const QString& workingDirectory = QString(),
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Its folders under that home, whatever the test itself was given.
        env.remove(QStringLiteral("XDG_STATE_HOME"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("HOME"), home);
        const QString runtime = home + QStringLiteral("/.runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // The browser engine's own teardown frees with a mismatched size (not ours to mend).
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("detect_leaks=0:new_delete_type_mismatch=0"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        process.setWorkingDirectory(workingDirectory);
        process.start(QStringLiteral(ZEPHALT_EXECUTABLE), files);
    }
    ~Editor() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// Saves the active document through the file menu's access key, down past 新規作成, 開く and
// 上書き保存 to 名前をつけて保存, and its real dialog; the bytes on disk.
QByteArray saveAs(const QString& path) {
    keys({"alt+f"});
    keys({"Down", "Down", "Down", "Return"});
    if (waitForWindow(QStringLiteral("名前を付けて保存")).isEmpty()) {
        return "<no save dialog>";
    }
    QTest::qWait(500);
    xdotool({"type", "--delay", "20", path});
    keys({"Return"});
    QFile saved(path);
    if (!QTest::qWaitFor([&] { return saved.exists(); }, 10000) ||
        !saved.open(QIODevice::ReadOnly)) {
        return "<not saved>";
    }
    return saved.readAll();
}

// Leaves through the file menu (up from its first item wraps to 終了).
void exitThroughTheMenu(const QString& main) {
    QTest::qWait(1000);
    xdotool({"windowfocus", "--sync", main});
    QTest::qWait(300);
    keys({"alt+f"});
    keys({"Up"});
    keys({"Return"});
}

// Leaves through the file menu, with nothing left to ask: whether the program ended normally.
bool endsFromTheMenu(QProcess& editor, const QString& main) {
    exitThroughTheMenu(main);
    return (editor.state() == QProcess::NotRunning || editor.waitForFinished(15000)) &&
           editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0;
}
}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X display (run under xvfb-run)");
        }
    }
    void typeAndSaveThroughTheDialog();
    void pasteATableFromTheClipboard();
    void unsavedWorkSurvivesTheEnd_data();
    void unsavedWorkSurvivesTheEnd();
    void previewFromTheToolbar();
    void openAFileNamedLikeAnOption();
    void snippetByKeyboardOnly();
    void toolWindowsTakeTheFocus();
    void pageKeysPressedTogether();
    void linesKeptAsAPlainEditorKeepsThem();
    void aWrappedLongLineHasRowsAsWideAsTheWindow();
    void aTornSaveIsPutBackBeforeTheFileOpens();
    void openAtALineFromTheCommandLine();
    void dropAFileFromAFileManager();
};

void TestEndToEnd::typeAndSaveThroughTheDialog() {
    QTemporaryDir dir;
    Editor run(dir.path());
    QProcess& editor = run.process;
    QVERIFY(editor.waitForStarted());

    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    xdotool({"type", "--delay", "40", "Hello Zephalt"});
    keys({"Return"});
    xdotool({"type", "--delay", "40", "second line"});
    QTest::qWait(300);

    QCOMPARE(saveAs(dir.filePath(QStringLiteral("typed.txt"))),
             QByteArray("Hello Zephalt\nsecond line"));

    // The document is saved: leaving asks nothing and the program ends.
    QVERIFY2(endsFromTheMenu(editor, main), "the editor did not end from its file menu");
}

void TestEndToEnd::pasteATableFromTheClipboard() {
    // A browser's copy of a table with an image, owned by another program.
    QProcess owner;
    owner.setProcessEnvironment(onTheDisplay());
    owner.start(QStringLiteral(CLIPBOARD_OWNER),
                {QStringLiteral("<p>価格表<img src=\"logo.png\" alt=\"logo\"></p><table>"
                                "<tr><td><b>品名</b></td><td>価格</td></tr>"
                                "<tr><td>りんご</td><td>120</td></tr></table>"),
                 QStringLiteral("価格表 品名 価格 りんご 120")});
    QVERIFY(owner.waitForReadyRead(20000));
    QCOMPARE(owner.readAllStandardOutput().trimmed(), QByteArray("ready"));

    QTemporaryDir dir;
    Editor run(dir.path());
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    keys({"ctrl+v"});
    QCOMPARE(saveAs(dir.filePath(QStringLiteral("pasted.txt"))),
             QStringLiteral("価格表\n品名\t価格\nりんご\t120").toUtf8());
    QVERIFY(endsFromTheMenu(run.process, main));
    owner.kill();
    owner.waitForFinished();
}

void TestEndToEnd::unsavedWorkSurvivesTheEnd_data() {
    QTest::addColumn<bool>("kill");
    QTest::newRow("SIGKILL a few seconds after the edit") << true;
    QTest::newRow("SIGTERM right after the edit") << false;
}

void TestEndToEnd::unsavedWorkSurvivesTheEnd() {
    QFETCH(bool, kill);
    QTemporaryDir dir;
    {
        Editor first(dir.path());
        const QString main = focusedMainWindow();
        QVERIFY(!main.isEmpty());
        xdotool({"type", "--delay", "40", "never saved"});
        QTest::qWait(300);
        if (kill) {
            QTest::qWait(3500);  // the snapshot follows a little after the last change
            first.process.kill();
            QVERIFY(first.process.waitForFinished(10000));
        } else {
            first.process.terminate();
            QVERIFY(first.process.waitForFinished(15000));
            QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.process.exitCode(), 0);
        }
    }
    Editor second(dir.path());
    const QString question = waitForWindow(QStringLiteral("確認"));
    QVERIFY2(!question.isEmpty(), "the next start offers the unsaved work back");
    xdotool({"windowfocus", "--sync", question});
    keys({"Return"});  // はい, the default
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    QCOMPARE(saveAs(dir.filePath(QStringLiteral("restored.txt"))), QByteArray("never saved"));
    // Nothing is left unsaved: the program ends without a question and leaves nothing behind.
    QVERIFY(endsFromTheMenu(second.process, main));
    QCOMPARE(QDir(dir.filePath(".local/state/zephalt-editor"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestEndToEnd::previewFromTheToolbar() {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("index.html"));
    writeBytes(page,
               "<html><head><title>Top</title></head><body><p>\xE6\x9C\xAC\xE6\x96\x87"
               "</p></body></html>");
    const auto listing = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    };
    Editor run(dir.path(), {page}, QString(), QProcess::ForwardedOutputChannel);
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    // The last toolbar button, HTMLプレビュ: its centre in the main window (Fusion style, 16 px
    // pictures, 18 buttons and 7 separators before it).
    const auto clickPreviewButton = [&] {
        xdotool({"mousemove", "--window", main, "432", "31"});
        QTest::qWait(200);
        xdotool({"click", "1"});
    };
    const QString caption = QStringLiteral("Top - HTMLプレビュー");
    for (const bool byEsc : {true, false}) {
        clickPreviewButton();
        const QString preview = waitForWindow(caption);
        QVERIFY2(!preview.isEmpty(), "the toolbar button shows the page, titled by its <title>");
        QCOMPARE(listing(), QStringList({"index.html", "view.html"}));
        if (byEsc) {
            // Closed from the window itself: the button is released, so the next click shows.
            QTest::qWait(1000);
            xdotool({"windowfocus", "--sync", preview});
            keys({"Escape"});
        } else {
            // Without a window manager the preview opens over the toolbar: moved out of the way.
            xdotool({"windowmove", "--sync", preview, "600", "500"});
            clickPreviewButton();
        }
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return xdotool({"search", "--onlyvisible", "--name", caption}).isEmpty();
                     },
                     10000),
                 byEsc ? "Esc in the preview closes it" : "the toolbar button hides the preview");
        QCOMPARE(listing(), QStringList({"index.html"}));
    }
    QVERIFY(endsFromTheMenu(run.process, main));
    QCOMPARE(listing(), QStringList({"index.html"}));
    // Nothing on standard error but what this machine brings: the engine's own log lines
    // ("[pid:tid:…]", its graphics without a GPU under Xvfb) and, as root, its sandbox off.
    QStringList said;
    for (const QString& line : QString::fromLocal8Bit(run.process.readAllStandardError())
                                   .split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'[') && line != QLatin1String("Sandboxing disabled by user.")) {
            said << line;
        }
    }
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
}

void TestEndToEnd::openAFileNamedLikeAnOption() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("-x"));
    writeBytes(path, "dash");
    // After "--", "-x" is a file of the working folder, not an option.
    Editor run(dir.path(), {QStringLiteral("--"), QStringLiteral("-x")}, dir.path());
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    xdotool({"type", "--delay", "40", "A"});
    saveFromTheMenu();
    QVERIFY(QTest::qWaitFor([&] { return readBytes(path) == "Adash"; }, 10000));
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::snippetByKeyboardOnly() {
    QTemporaryDir dir;
    Editor run(dir.path());
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    // 表示 → 入力支援 (past ドキュメント切り替え方法 and ステータスバー) shows the panel.
    keys({"alt+v"});
    keys({"Down", "Down", "Return"});
    // F6 from the text reaches the panel's language box; Down then Up chooses HTML, whose
    // snippets are listed; Tab reaches the list, on its first snippet; Enter inserts it.
    keys({"F6"});
    keys({"Down", "Up"});
    QTest::qWait(1000);
    keys({"Tab", "Return"});
    // F6 goes round to the text again, where typing goes on.
    keys({"F6"});
    xdotool({"type", "--delay", "40", "end"});
    QFile snippet(QFileInfo(QStringLiteral(ZEPHALT_EXECUTABLE))
                      .dir()
                      .filePath(QStringLiteral("template/HTML/スクリプト.txt")));
    QVERIFY(snippet.open(QIODevice::ReadOnly));
    QByteArray expected = snippet.readAll().replace("\r\n", "\n");
    if (!expected.endsWith('\n')) {
        expected += '\n';
    }
    QCOMPARE(saveAs(dir.filePath(QStringLiteral("snippet.html"))), expected + "end");
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::toolWindowsTakeTheFocus() {
    // No window manager here gives a new window the focus: each tool window takes it itself.
    QTemporaryDir dir;
    Editor run(dir.path());
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    xdotool({"type", "--delay", "40", "abc"});
    const struct {
        QStringList keys;
        QString title;
    } windows[] = {
        {{"alt+k", "Return"}, QStringLiteral("検 索")},
        {{"alt+k", "Down", "Return"}, QStringLiteral("置 換")},
        {{"alt+e", "Up", "Return"}, QStringLiteral("ソース取得")},
        {{"alt+v", "Down", "Down", "Down", "Down", "Return"}, QStringLiteral("Black Jack")},
        {{"alt+v", "Down", "Down", "Down", "Down", "Down", "Return"}, QStringLiteral("High")},
    };
    for (const auto& window : windows) {
        xdotool({"windowfocus", "--sync", main});
        QTest::qWait(300);
        keys({window.keys.first()});
        keys(window.keys.mid(1));
        const QString shown = waitForWindow(window.title);
        QVERIFY2(!shown.isEmpty(), qPrintable(window.title));
        QVERIFY2(QTest::qWaitFor([&] { return xdotool({"getwindowfocus"}) == shown; }, 5000),
                 qPrintable(window.title + " did not take the keyboard focus"));
        keys({"Escape"});
        QVERIFY(QTest::qWaitFor(
            [&] {
                return xdotool({"search", "--onlyvisible", "--name", window.title}).isEmpty();
            },
            5000));
    }
    run.process.kill();
}

void TestEndToEnd::pageKeysPressedTogether() {
    // Page Down pressed twenty times at once ends where twenty presses one at a time do: a
    // letter typed after each lands at the start of the same line.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QByteArray numbered;
    for (int i = 0; i < 2000; ++i) {
        numbered += QStringLiteral("%1 行目\n").arg(i).toUtf8();
    }
    writeBytes(path, numbered);
    Editor run(dir.path(), {path});
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    const QStringList pages(20, QStringLiteral("Page_Down"));
    xdotool(QStringList{"key", "--delay", "0"} + pages);
    QTest::qWait(500);
    xdotool({"type", "--delay", "40", "X"});
    keys({"ctrl+Home"});
    xdotool(QStringList{"key", "--delay", "100"} + pages);
    QTest::qWait(500);
    xdotool({"type", "--delay", "40", "Y"});
    saveFromTheMenu();
    QByteArray saved;
    QVERIFY(QTest::qWaitFor(
        [&] {
            saved = readBytes(path);
            return saved.contains("Y");
        },
        10000));
    const QList<QByteArray> lines = saved.split('\n');
    const auto typed = std::find_if(lines.begin(), lines.end(),
                                    [](const QByteArray& line) { return line.contains('X'); });
    QVERIFY(typed != lines.end());
    QVERIFY2(typed->startsWith("YX") && typed - lines.begin() > 100, typed->constData());
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::linesKeptAsAPlainEditorKeepsThem() {
    // An opened file's short lines and long line, edited by keys as a plain editor takes them:
    // two whole lines (one blank) cut and pasted back, Ctrl+Backspace at a line's start, End on a
    // long line and a letter typed there.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    const QByteArray longLine = QByteArray("x=1;").repeated(5000);
    writeBytes(path, "aa\nbb\ncc\n\ndd\nee\n" + longLine + "\n");
    Editor run(dir.path(), {path});
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    keys({"ctrl+Home", "Down", "Down", "shift+Down", "shift+Down", "ctrl+x", "ctrl+v"});
    keys({"ctrl+Home", "Down", "ctrl+BackSpace"});
    keys({"ctrl+End", "Up", "End"});
    xdotool({"type", "--delay", "40", "Z"});
    saveFromTheMenu();
    const QByteArray expected = "aabb\ncc\n\ndd\nee\n" + longLine + "Z\n";
    QByteArray saved;
    QVERIFY(QTest::qWaitFor(
        [&] {
            saved = readBytes(path);
            return saved.contains('Z');
        },
        10000));
    QCOMPARE(saved.left(40), expected.left(40));
    QCOMPARE(saved.right(8), expected.right(8));
    QCOMPARE(saved.size(), expected.size());
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::aWrappedLongLineHasRowsAsWideAsTheWindow() {
    // 右端で折り返す on, a long line of one word over and over: every row holds as many words as
    // the next, as in a plain editor, also where the blocks the editor holds the line in meet.
    // Each of the first rows, selected from its end to its start by keys, is copied to the end
    // of the document, below the line (so that the line's rows stay as they are).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    writeBytes(path, "first\n" + QByteArray("word ").repeated(20000) + "\nlast");
    Editor run(dir.path(), {path});
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    keys({"alt+o", "Return"});
    constexpr int kRows = 16;
    for (int row = 0; row < kRows; ++row) {
        keys(QStringList{"ctrl+Home"} + QStringList(row + 1, QStringLiteral("Down")) +
             QStringList{"End", "shift+Home", "ctrl+c", "ctrl+End", "Return", "ctrl+v"});
    }
    saveFromTheMenu();
    QList<QByteArray> rows;
    QVERIFY(QTest::qWaitFor(
        [&] {
            rows = readBytes(path).split('\n');
            return rows.size() == 3 + kRows;
        },
        10000));
    rows = rows.mid(3);
    QVERIFY(rows[0].size() >= 20);
    for (int row = 1; row < kRows; ++row) {
        QVERIFY2(rows[row] == rows[0],
                 qPrintable(QStringLiteral("row %1 holds %2 characters, the first %3")
                                .arg(row + 1)
                                .arg(rows[row].size())
                                .arg(rows[0].size())));
    }
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::aTornSaveIsPutBackBeforeTheFileOpens() {
    // The file named on the command line was being saved in place when the editor died: the
    // start puts its old bytes back (and says so) before it reads the file, so the document
    // holds the old text, and typing and saving writes that.
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("torn.txt"));
    const QByteArray old = QByteArray("old line\n").repeated(700);
    writeBytes(path, old);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(home.filePath(QStringLiteral("other-name.txt"))).constData()),
             0);
    const QString journal = home.filePath(QStringLiteral(".local/state/zephalt-editor/in-place"));
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                               {"--die-writing", path, journal, "3000:n"}),
             0);
    Editor run(home.path(), {path});
    QVERIFY(!waitForWindow(QStringLiteral("警告")).isEmpty());
    keys({"Return"});
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    keys({"ctrl+Home"});
    xdotool({"type", "--delay", "40", "A"});
    saveFromTheMenu();
    QVERIFY(QTest::qWaitFor([&] { return readBytes(path).startsWith('A'); }, 10000));
    QCOMPARE(readBytes(path), "A" + old);
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::openAtALineFromTheCommandLine() {
    // zephalt +3 FILE, as gedit and vim take it: typing goes to the start of line 3.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    writeBytes(path, "one\ntwo\nthree\nfour\n");
    Editor run(dir.path(), {QStringLiteral("+3"), path});
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    xdotool({"type", "--delay", "40", "X"});
    saveFromTheMenu();
    QVERIFY(QTest::qWaitFor([&] { return readBytes(path).contains('X'); }, 10000));
    QCOMPARE(readBytes(path), QByteArray("one\ntwo\nXthree\nfour\n"));
    QVERIFY(endsFromTheMenu(run.process, main));
}

void TestEndToEnd::dropAFileFromAFileManager() {
    // A file dragged from another program (a file manager's drag: its address, and the address
    // as text) and dropped on the text opens as a document, the active one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dropped.txt"));
    writeBytes(path, "dropped\n");
    Editor run(dir.path());
    const QString main = focusedMainWindow();
    QVERIFY(!main.isEmpty());
    xdotool({"windowmove", "--sync", main, "300", "50"});
    xdotool({"type", "--delay", "40", "mine"});
    QProcess source;
    source.setProcessEnvironment(onTheDisplay());
    source.start(QStringLiteral(DRAG_SOURCE), {path});
    const QString sourceWindow = waitForWindow(QStringLiteral("drag source"));
    QVERIFY(!sourceWindow.isEmpty());
    xdotool({"windowmove", "--sync", sourceWindow, "0", "0"});
    QTest::qWait(500);
    xdotool({"mousemove", "--sync", "100", "100"});
    xdotool({"mousedown", "1"});
    // Over the middle of the editor's window (its text), in steps, as a hand moves.
    const QRect editor = geometryOf(main);
    const QPoint target = editor.center();
    for (int step = 1; step <= 15; ++step) {
        const QPoint at = QPoint(100, 100) + (target - QPoint(100, 100)) * step / 15;
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(50);
    }
    QTest::qWait(300);
    xdotool({"mouseup", "1"});
    QVERIFY(source.waitForFinished(10000));
    // The dropped file is the active document: a letter typed and saved goes into it.
    xdotool({"windowfocus", "--sync", main});
    QTest::qWait(300);
    keys({"ctrl+Home"});
    xdotool({"type", "--delay", "40", "D"});
    saveFromTheMenu();
    QVERIFY(QTest::qWaitFor([&] { return readBytes(path) == "Ddropped\n"; }, 10000));
}

int main(int argc, char** argv) {
    if (const int died = dieWritingIfAsked(argc, argv); died >= 0) {
        return died;
    }
    QCoreApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e.moc"
