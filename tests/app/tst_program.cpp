// The built program as a user starts it: its command line (what it prints, and its exit status),
// and a run under a display nobody watches.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/CommandLine.h"
#include "document/Recovery.h"

namespace {
struct Run {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// The program with args, its folders under home; display: the offscreen platform, else none.
Run runProgram(const QString& home, const QStringList& args, bool display,
               const QMap<QString, QString>& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these removals the program could open on the display of whoever runs the tests, and
    // the cases without a display would not test that.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Home, state and config all point into the caller's temporary folder, so what a run keeps
    // lands where the tests can look for it, apart from the user's own files.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // XDG asks for a runtime folder that only its owner can enter. Qt warns on standard error
    // about other permissions, and commandLine() expects nothing there in several rows.
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // In a build with AddressSanitizer, a leak report at exit would change the exit status and the
    // standard error that the tests compare.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:new_delete_type_mismatch=0"));
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        env.insert(it.key(), it.value());
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZEPHALT_EXECUTABLE), args);
    Run run;
    // A program that opens its window does not end by itself. After 60 seconds it is killed and
    // waited for, so that no process is still running when its QProcess is destroyed.
    run.finished = process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
}  // namespace

// QtTest runs each private slot as a test, and takes its rows from the slot of the same name with
// _data, if there is one. linesBeforeFiles() calls the parser directly; the other tests start the
// built program.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void linesBeforeFiles_data();
    void linesBeforeFiles();
    void screenshotRunKeepsUnsavedWork();
    void helpColumnsLineUpOnATerminal();
};

void TestProgram::helpColumnsLineUpOnATerminal() {
    // Each description of an option or argument starts in the same terminal column, where a
    // Japanese name takes two columns a character.
    QTemporaryDir home;
    const Run run = runProgram(home.path(), {"--help"}, false);
    QSet<int> columns;
    // Matches the two-space indent, the name, a gap of two or more spaces and the first character
    // of the description; lines of another shape are ignored.
    static const QRegularExpression row(QStringLiteral("^  (\\S.*?)  +\\S"));
    for (const QString& line : run.out.split(u'\n')) {
        if (const auto m = row.match(line); m.hasMatch()) {
            int width = 0;
            // Measures everything before the description's first character. With UCS-4 a surrogate
            // pair counts as one character. For "  ファイル  x" the width is 2 + 4 * 2 + 2 = 12.
            for (const char32_t c : QStringView(line).first(m.capturedEnd(0) - 1).toUcs4()) {
                width += c >= 0x3000 ? 2 : 1;
            }
            columns << width;
        }
    }
    // One width means that all rows line up; if no row was found the set is empty and this fails
    // as well.
    QCOMPARE(columns.size(), 1);
    // Makes sure that a row with a wide name was there to be measured.
    QVERIFY2(run.out.contains(QStringLiteral("ファイル")), qPrintable(run.out));
}

void TestProgram::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // a pattern; "" for nothing
    QTest::addColumn<QString>("err");
    // (.|\n)* stands where .* would stop at the end of a line.
    const QString usage = QStringLiteral(
        "^使い方: .*zephalt \\[オプション\\] \\[--\\] \\[ファイル...\\]\\n"
        "(.|\\n)*-h, --help(.|\\n)*-v, --version");
    const QString version = QStringLiteral("^Zephalt Editor 2\\.1\\n$");
    // Help and the version need no display.
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << QString();
    QTest::newRow("after a file") << QStringList{"notes.txt", "-v"} << false << 0 << version
                                  << QString();
    QTest::newRow("compacted, with a display")
        << QStringList{"-hv"} << true << 0 << usage << QString();
    // The message gives the option without its dashes, and the line after it has to mention
    // --help.
    const QString unknown = QStringLiteral("^zephalt: '%1' は未知のオプションです。\\n.*--help");
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate"} << true << 2 << QString() << unknown.arg("frobnicate");
    QTest::newRow("a file named -x, without --")
        << QStringList{"-x"} << true << 2 << QString() << unknown.arg("x");
    // A mistake is told without a display too (Qt would end the program before it is read).
    QTest::newRow("-x, without a display")
        << QStringList{"-x"} << false << 2 << QString() << unknown.arg("x");
    QTest::newRow("unknown long option, without a display")
        << QStringList{"--frobnicate", "notes.txt"} << false << 2 << QString()
        << unknown.arg("frobnicate");
    // Qt's own options stay Qt's: the program runs on the platform they name.
    QTest::newRow("Qt's -platform, and the version")
        << QStringList{"-platform", "offscreen", "--version"} << false << 0 << version << QString();
}

void TestProgram::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir home;
    const Run run = runProgram(home.path(), args, display);
    // Checked first, since the exit code of a killed program says nothing about its command line.
    QVERIFY2(run.finished, "the program did not end: it started its window");
    QCOMPARE(run.exitCode, exitCode);
    // An empty regular expression would match any text, so an empty pattern is taken to demand
    // empty output instead.
    const auto matches = [](const QString& text, const QString& pattern) {
        return pattern.isEmpty() ? text.isEmpty()
                                 : QRegularExpression(pattern).match(text).hasMatch();
    };
    QVERIFY2(matches(run.out, out), qPrintable(run.out));
    QVERIFY2(matches(run.err, err), qPrintable(run.err));
    // Nothing was opened, made or kept.
    QCOMPARE(QDir(home.path() + QStringLiteral("/state")).exists(), false);
}

// lines runs parallel to files: 0 means that no line was asked for, which is why +0 has to come
// out as 1.
void TestProgram::linesBeforeFiles_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("none") << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"}
                          << QList<int>{0, 0};
    QTest::newRow("+N before a file, as gedit takes it")
        << QStringList{"+150", "a.txt", "b.txt", "+2", "c.txt"}
        << QStringList{"a.txt", "b.txt", "c.txt"} << QList<int>{150, 0, 2};
    QTest::newRow("+0 is the first line")
        << QStringList{"+0", "a.txt"} << QStringList{"a.txt"} << QList<int>{1};
    // +3 waits across -- for the next file, while +4 behind it is no longer read as a line number
    // but becomes that file's name.
    QTest::newRow("after --, a file's name")
        << QStringList{"+3", "--", "+4", "a.txt"} << QStringList{"+4", "a.txt"} << QList<int>{3, 0};
    // +99999999999 does not fit an int, so like +x and the bare + it is kept as a name.
    QTest::newRow("not a number: a file's name")
        << QStringList{"+x", "+", "+99999999999"} << QStringList{"+x", "+", "+99999999999"}
        << QList<int>{0, 0, 0};
    // The line belongs to a position in the list and not to a name, so the second a.txt gets 0.
    QTest::newRow("a file named like the line's own")
        << QStringList{"+2", "a.txt", "a.txt"} << QStringList{"a.txt", "a.txt"} << QList<int>{2, 0};
}

void TestProgram::linesBeforeFiles() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, lines);
    const commandline::Parsed parsed = commandline::parse(QStringList{"zephalt"} + args);
    QCOMPARE(int(parsed.action), int(commandline::Parsed::Action::Run));
    QCOMPARE(parsed.files, files);
    QCOMPARE(parsed.lines, lines);
}

void TestProgram::screenshotRunKeepsUnsavedWork() {
    QTemporaryDir home;
    // Must be the folder that the program derives from the XDG_STATE_HOME set by runProgram(), or
    // the run would not come across the snapshot. The block that follows destroys its Recovery
    // before the program starts, so the work looks left behind.
    const QString root = home.path() + QStringLiteral("/state/zephalt-editor");
    {
        // A run that ended with a document unsaved.
        Recovery earlier(root, 0);
        Recovery::Snapshot snapshot;
        snapshot.key = QStringLiteral("Tab:1");
        snapshot.caption = QStringLiteral("新規(1)");
        snapshot.text = QStringLiteral("まだ保存していない");
        QString error;
        QVERIFY2(earlier.save(snapshot, &error), qPrintable(error));
        QCOMPARE(earlier.snapshots().size(), 1);
    }
    const QString shot = home.filePath(QStringLiteral("shot.png"));
    const Run run = runProgram(home.path(), {}, true, {{"ZEPHALT_SCREENSHOT", shot}});
    QVERIFY2(run.finished, "the run waited for an answer nobody can give");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(shot));
    QVERIFY2(
        run.err.contains(QStringLiteral("1 unsaved document(s) of an earlier run kept in ") + root),
        qPrintable(run.err));
    // Still there for the next start.
    Recovery next(root, 0);
    // Reads the folder as a later start would; the text found unchanged shows that the screenshot
    // run neither used up nor dropped the snapshot.
    const QList<Recovery::Snapshot> kept = next.takeOrphans();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().text, QStringLiteral("まだ保存していない"));
}

// The test itself needs no display, since any window belongs to the process it starts.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
