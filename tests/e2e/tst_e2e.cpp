// The real program under Xvfb, driven by real key presses (xdotool): type two lines, save them
// through the real save dialog reached from the file menu by its access key, check the bytes on
// disk, and leave through the menu again (up from its first item wraps to 終了).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

// The first window whose title holds the text, waiting up to 20 s for it to appear.
QString waitForWindow(const QString& title) {
    for (int i = 0; i < 200; ++i) {
        const QString id = xdotool({"search", "--name", title});
        if (!id.isEmpty()) {
            return id;
        }
        QTest::qWait(100);
    }
    return QString();
}

void keys(const QStringList& names) {
    xdotool(QStringList{"key", "--delay", "60"} + names);
    QTest::qWait(300);
}
}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void typeAndSaveThroughTheDialog();
};

void TestEndToEnd::typeAndSaveThroughTheDialog() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (run under xvfb-run)");
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QStringLiteral(ZEPHALT_EXECUTABLE), {});
    QVERIFY(editor.waitForStarted());

    const QString main = waitForWindow(QStringLiteral("Zephalt Editor"));
    QVERIFY(!main.isEmpty());
    QTest::qWait(1000);
    xdotool({"windowfocus", "--sync", main});
    xdotool({"type", "--delay", "40", "Hello Zephalt"});
    keys({"Return"});
    xdotool({"type", "--delay", "40", "second line"});
    QTest::qWait(300);

    // File menu by its access key; down past 新規作成, 開く and 上書き保存 to 名前をつけて保存.
    keys({"alt+f"});
    keys({"Down", "Down", "Down", "Return"});
    QVERIFY(!waitForWindow(QStringLiteral("名前を付けて保存")).isEmpty());
    QTest::qWait(500);
    const QString path = dir.filePath(QStringLiteral("typed.txt"));
    xdotool({"type", "--delay", "20", path});
    keys({"Return"});

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Hello Zephalt\nsecond line"));

    // The document is saved: leaving asks nothing and the program ends.
    QTest::qWait(1000);
    xdotool({"windowfocus", "--sync", main});
    QTest::qWait(300);
    keys({"alt+f"});
    keys({"Up"});
    keys({"Return"});
    QVERIFY2(editor.state() == QProcess::NotRunning || editor.waitForFinished(15000),
             "the editor did not end from its file menu");
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
