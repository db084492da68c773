// Unsaved work in the recovery folder, through the real main window: written a little after the
// last change, gone once the document is saved or closed without its changes, invisible to a
// second run while its own run lives, and offered back (with formatting, file name and encoding)
// once that run has ended.
#include <sys/stat.h>

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "document/Recovery.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"
#include "files/rtf/Rtf.h"

namespace {
constexpr int kDelayMs = 50;

// A main window with a recovery folder of its own.
struct RecoveringMain : MainFixture {
    Recovery recovery;
    explicit RecoveringMain(const QString& root) : recovery(root, kDelayMs) {
        m().setRecovery(&recovery);
    }
    ~RecoveringMain() {
        if (main) {
            main->setRecovery(nullptr);
        }
    }
};

Recovery::Snapshot untitled(const QString& text) {
    return {"Tab:1", "新規(1)", {}, encoding::defaultFormat(), text, {}, {}, {}};
}

// A run that ended, leaving the snapshot of one untitled document behind.
void leaveEndedRun(const QString& state, const QString& text) {
    Recovery ended(state, kDelayMs);
    QString error;
    QVERIFY(ended.save(untitled(text), &error));
}

bool settles(Recovery& recovery, qsizetype count) {
    return QTest::qWaitFor([&] { return recovery.snapshots().size() == count; }, 5000);
}
// A snapshot as the program writes it (version 2), any field forged.
struct Forged {
    quint16 version = 2;
    QByteArray codec = "UTF-8";
    bool bom = false;
    qint8 ending = 1;  // LF
    QByteArray endings = QByteArray("\x01\x04", 2);
    qint32 spelledLine = -2;  // none
    QList<int> origins{0, 1};
    QString text = QStringLiteral("one\u2029two");
    QByteArray after;
};

QByteArray forged(const std::function<void(Forged&)>& change = {}) {
    Forged f;
    if (change) {
        change(f);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x5A524543) << f.version << QString("Tab:1") << QString("新規(1)") << QString()
        << f.codec << f.bom << f.ending << f.text << QByteArray() << f.endings << false
        << qint32(f.spelledLine == -2 ? 0 : 1);
    if (f.spelledLine != -2) {
        out << f.spelledLine << QString("one") << QByteArray("one");
    }
    out << f.origins << qint32(0);
    return bytes + f.after;
}
}  // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void snapshotFollowsTheUnsavedChanges();
    void anotherRunSeesOnlyEndedRuns();
    void restoresTheDocumentsOfAnEndedRun();
    void declinedWorkIsDropped();
    void continuousTypingIsKept();
    void restoredFileWritesBackWhatNobodyChanged();
    void followsNoLinkAndRemovesOnlySnapshots();
    void aRootThatCannotBeUsedIsSaidOnce();
    void aDamagedSnapshotIsKeptAndSaidOnce_data();
    void aDamagedSnapshotIsKeptAndSaidOnce();
};

void TestRecovery::snapshotFollowsTheUnsavedChanges() {
    QTemporaryDir root;
    const QString path = root.filePath("memo.txt");
    writeBytes(path, sjis(QStringLiteral("一行目\r\n")));
    RecoveringMain f(root.filePath("state"));
    QCOMPARE(f.recovery.snapshots().size(), 0);
    // Typing writes nothing at once; a little later the whole unsaved text is there.
    f.type("abc");
    QCOMPARE(f.recovery.snapshots().size(), 0);
    QVERIFY(settles(f.recovery, 1));
    Recovery::Snapshot s = f.recovery.snapshots().constFirst();
    QCOMPARE(s.caption, QString("新規(1)"));
    QCOMPARE(s.text, QString("abc"));
    QVERIFY(s.fileName.isEmpty());
    QVERIFY(s.rtf.isEmpty());
    // A file's document keeps its name and encoding; bold text keeps its formatting.
    f.open(path);
    f.editor()->SetSelStart(0);
    f.editor()->SetSelBold(true);
    f.editor()->SetSelText(QStringLiteral("太字"));
    QVERIFY(settles(f.recovery, 2));
    s = f.recovery.snapshots().constLast();
    QCOMPARE(s.fileName, path);
    QCOMPARE(s.format.codec, QByteArray("Shift_JIS"));
    QCOMPARE(s.format.lineEnding, encoding::LineEnding::CRLF);
    QCOMPARE(s.text, QStringLiteral("太字一行目\u2029"));
    QVERIFY(s.rtf.contains("\\b"));
    // (Written on the recovery's thread from the runs taken out of the document: the same RTF.)
    QCOMPARE(s.rtf, rtf::write(*f.editor()->document(), f.editor()->Font()));
    // Saved: its snapshot goes. Editing back to the saved text makes it go too.
    f.choose("Writing");
    QCOMPARE(f.recovery.snapshots().size(), 1);
    f.type("x");
    QVERIFY(settles(f.recovery, 2));
    f.key(Qt::Key_Backspace);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.recovery.snapshots().size(), 1);
    // Closed without its changes: the untitled document's snapshot goes.
    f.m().frame()->setActiveSubWindow(f.m().registry().documents().constFirst());
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.active()->close();
    QCOMPARE(f.recovery.snapshots().size(), 0);
}

void TestRecovery::anotherRunSeesOnlyEndedRuns() {
    QTemporaryDir root;
    const QString state = root.filePath("state");
    {
        Recovery running(state, kDelayMs);
        QString error;
        QVERIFY(running.save(untitled("text"), &error));
        Recovery other(state, kDelayMs);
        QCOMPARE(other.takeOrphans().size(), 0);
    }
    // The first run is over; its snapshot stays for a later start, and is offered once only.
    Recovery later(state, kDelayMs);
    const QList<Recovery::Snapshot> found = later.takeOrphans();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().text, QString("text"));
    Recovery meanwhile(state, kDelayMs);
    QCOMPARE(meanwhile.takeOrphans().size(), 0);
    later.dropOrphans();
    QCOMPARE(QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestRecovery::restoresTheDocumentsOfAnEndedRun() {
    QTemporaryDir root;
    const QString state = root.filePath("state");
    const QString path = root.filePath("letter.txt");
    writeBytes(path, "old\n");
    {
        // A run that ends without saving (as on SIGTERM: the snapshots are flushed and stay).
        RecoveringMain f(state);
        f.type("untitled work");
        f.choose("NewPages");
        f.type("second");
        f.open(path);
        f.editor()->SetSelStart(0);
        f.editor()->SetSelItalic(true);
        f.editor()->SetSelText(QStringLiteral("斜体"));
        f.m().flushRecovery();
        QCOMPARE(f.recovery.snapshots().size(), 3);
        f.main.reset();
    }
    RecoveringMain f(state);
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    FileControl::RestoreRecovered(f.m(), f.recovery);
    QCOMPARE(f.prompter.asked.last().title, QString("確認"));
    QVERIFY(f.prompter.asked.last().text.contains("3 件"));
    // No two documents share a caption: the restored 新規(1) meets this run's first document
    // and takes a number after every one in use; 新規(2) keeps its own.
    QCOMPARE(f.tabCaptions(), QStringList({"新規(1)", "新規(3)", "新規(2)", "letter.txt"}));
    QCOMPARE(f.registryFault(), QString());
    QCOMPARE(f.active()->Dialog.FileName, path);
    QCOMPARE(f.editor()->Text(), QStringLiteral("斜体old\r\n"));
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(1);
    QCOMPARE(f.editor()->SelItalic(), std::optional<bool>(true));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.panel(5), QString("保存されていなかったドキュメントを復元しました。"));
    TextForm* untitled = f.m().registry().documents().at(1);
    QCOMPARE(untitled->TextErea->Text(), QString("untitled work"));
    QCOMPARE(untitled->TextChange.value(), QString("あり"));
    QCOMPARE(f.m().registry().documents().at(2)->TextErea->Text(), QString("second"));
    // They are this run's unsaved work now, on disk before the old run's folder went.
    const QStringList runs = QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(QDir(state + "/" + runs[0]).entryList({"*.snapshot"}, QDir::Files).size(), 3);
    QCOMPARE(f.recovery.snapshots().size(), 3);
    QCOMPARE(QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Saving the restored file writes it, in its old encoding.
    f.choose("Writing");
    QCOMPARE(readBytes(path), QStringLiteral("斜体old\n").toUtf8());
    // The next new document's number comes after them all.
    f.choose("NewPages");
    QCOMPARE(f.panel(1), QString("新規(4)"));
}

void TestRecovery::declinedWorkIsDropped() {
    QTemporaryDir root;
    const QString state = root.filePath("state");
    leaveEndedRun(state, "text");
    RecoveringMain f(state);
    f.prompter.answers.enqueue(Prompter::Answer::No);
    FileControl::RestoreRecovered(f.m(), f.recovery);
    QCOMPARE(f.m().registry().count(), 1);
    QCOMPARE(QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // With nothing left, a start asks nothing.
    f.prompter.reset();
    FileControl::RestoreRecovered(f.m(), f.recovery);
    QCOMPARE(f.prompter.asked.size(), 0);
}

void TestRecovery::continuousTypingIsKept() {
    // Typing without a pause longer than the delay: a snapshot comes all the same, at most the
    // delay after the first change, and then again while the typing goes on.
    QTemporaryDir root;
    RecoveringMain f(root.filePath("state"));
    QElapsedTimer typing;
    typing.start();
    QString firstSeen;
    while (typing.elapsed() < 8 * kDelayMs) {
        f.type("a");
        QTest::qWait(kDelayMs / 5);
        const QList<Recovery::Snapshot> now = f.recovery.snapshots();
        if (firstSeen.isEmpty() && !now.isEmpty()) {
            firstSeen = now.constFirst().text;
        }
    }
    QVERIFY(!firstSeen.isEmpty());
    QVERIFY(f.recovery.snapshots().constFirst().text.size() > firstSeen.size());
}

void TestRecovery::restoredFileWritesBackWhatNobodyChanged() {
    // A CP932 file of mixed CR LF and LF lines, one of them spelled as the encoder would not
    // spell it (87 90, which it writes 81 E0): restored after a crash and saved, only the line
    // that was edited changes.
    QTemporaryDir root;
    const QString state = root.filePath("state");
    const QString path = root.filePath("mixed.txt");
    const QByteArray rest = sjis(QStringLiteral("二行目\n三行目\r\n")) + "\x87\x90\n";
    writeBytes(path, sjis(QStringLiteral("一行目\r\n")) + rest);
    {
        RecoveringMain f(state);
        f.open(path);
        f.editor()->SetSelStart(0);
        f.editor()->SetSelText(QStringLiteral("新"));
        f.m().flushRecovery();
        f.main.reset();
    }
    RecoveringMain f(state);
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    FileControl::RestoreRecovered(f.m(), f.recovery);
    QCOMPARE(f.active()->Dialog.FileName, path);
    f.choose("Writing");
    QCOMPARE(readBytes(path), sjis(QStringLiteral("新一行目\r\n")) + rest);
}

void TestRecovery::aRootThatCannotBeUsedIsSaidOnce() {
    // The recovery folder is refused (a link): the user typing on is told once, in panel 5 and a
    // warning, which folder and why; the document itself is untouched.
    QTemporaryDir root;
    const QString elsewhere = root.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString linked = root.filePath("state");
    QVERIFY(QFile::link(elsewhere, linked));
    RecoveringMain f(linked);
    f.type("a");
    QVERIFY(QTest::qWaitFor([&] { return !f.prompter.asked.isEmpty(); }, 5000));
    QCOMPARE(f.prompter.asked[0].title, QString("警告"));
    const QString told = f.prompter.asked[0].text;
    QVERIFY2(told.contains(linked) && told.contains("リンク"), qPrintable(told));
    QVERIFY2(f.panel(5).contains(linked), qPrintable(f.panel(5)));
    f.type("b");
    QTest::qWait(4 * kDelayMs);
    f.type("c");
    QTest::qWait(4 * kDelayMs);
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.editor()->Text(), QString("abc"));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestRecovery::aDamagedSnapshotIsKeptAndSaidOnce_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("offered");
    QTest::newRow("whole") << forged() << true;
    QTest::newRow("the document's line ending None")
        << forged([](Forged& f) { f.ending = 4; }) << false;
    QTest::newRow("the document's line ending past the table")
        << forged([](Forged& f) { f.ending = -7; }) << false;
    QTest::newRow("a line's ending past the table")
        << forged([](Forged& f) { f.endings = QByteArray("\x01\x09", 2); }) << false;
    QTest::newRow("an unknown codec") << forged([](Forged& f) { f.codec = "NOPE"; }) << false;
    QTest::newRow("a byte order mark in Shift_JIS") << forged([](Forged& f) {
        f.codec = "Shift_JIS";
        f.bom = true;
    }) << false;
    QTest::newRow("the spelling of a line it has not")
        << forged([](Forged& f) { f.spelledLine = 5; }) << false;
    QTest::newRow("an origin below -1") << forged([](Forged& f) { f.origins = {0, -9}; }) << false;
    QTest::newRow("a line feed in the text")
        << forged([](Forged& f) { f.text = QStringLiteral("one\ntwo"); }) << false;
    QTest::newRow("bytes after the end") << forged([](Forged& f) { f.after = "x"; }) << false;
    QTest::newRow("cut short") << forged().chopped(3) << false;
    QTest::newRow("a version to come") << forged([](Forged& f) { f.version = 9; }) << false;
}

void TestRecovery::aDamagedSnapshotIsKeptAndSaidOnce() {
    // A snapshot damaged on disk, or forged, is not offered (its values would index the writer's
    // tables): it stays on disk under a name no start reads again, and the start says so, once.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, offered);
    QTemporaryDir root;
    const QString state = root.filePath("state");
    leaveEndedRun(state, "text");
    const QStringList runs = QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(runs.size(), 1);
    const QDir run(QDir(state).filePath(runs[0]));
    const QStringList snapshots = run.entryList(QDir::Files);
    QCOMPARE(snapshots.size(), 1);
    writeBytes(run.filePath(snapshots[0]), bytes);
    {
        RecoveringMain f(state);
        f.prompter.answers.enqueue(Prompter::Answer::No);
        FileControl::RestoreRecovered(f.m(), f.recovery);
        if (offered) {
            QCOMPARE(f.prompter.asked.size(), 1);
            QCOMPARE(f.prompter.asked[0].title, QString("確認"));
            return;
        }
        QCOMPARE(f.prompter.asked.size(), 1);
        QCOMPARE(f.prompter.asked[0].title, QString("警告"));
        const QString kept = run.filePath(snapshots[0] + ".damaged");
        QVERIFY2(f.prompter.asked[0].text.contains(kept), qPrintable(f.prompter.asked[0].text));
        QCOMPARE(readBytes(kept), bytes);
    }
    RecoveringMain again(state);
    FileControl::RestoreRecovered(again.m(), again.recovery);
    QCOMPARE(again.prompter.asked.size(), 0);
}

void TestRecovery::followsNoLinkAndRemovesOnlySnapshots() {
    QTemporaryDir root;
    const QString state = root.filePath("state");
    const QString victim = root.filePath("victim");
    QVERIFY(QDir().mkpath(victim));
    writeBytes(victim + "/keep.txt", "not the editor's");
    leaveEndedRun(state, "real work");
    // A run folder that is a link to another folder; a run folder whose snapshot is a link to a
    // file elsewhere; a snapshot of garbage; one larger than any document could be.
    QVERIFY(QFile::link(victim, state + "/run-link"));
    QVERIFY(QDir().mkpath(state + "/run-planted"));
    QVERIFY(QFile::link(victim + "/keep.txt", state + "/run-planted/Tab_1.snapshot"));
    writeBytes(state + "/run-planted/Tab_2.snapshot", "garbage, not a snapshot");
    {
        QFile huge(state + "/run-planted/Tab_3.snapshot");
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(fileio::maxReadSize() + 1));
    }
    Recovery later(state, kDelayMs);
    const QList<Recovery::Snapshot> found = later.takeOrphans();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().text, QString("real work"));
    later.dropOrphans();
    QCOMPARE(readBytes(victim + "/keep.txt"), QByteArray("not the editor's"));
    QVERIFY(QFileInfo(state + "/run-link").isSymLink());
    QCOMPARE(QDir(state + "/run-planted").entryList(QDir::Files | QDir::System).size(), 3);
    QCOMPARE(QDir(state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList({"run-link", "run-planted"}));

    // A root that is a link is not used, and its target keeps its mode; snapshots are 0600.
    const QString shared = root.filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString linked = root.filePath("linked-state");
    QVERIFY(QFile::link(shared, linked));
    Recovery throughLink(linked, kDelayMs);
    QString error;
    QVERIFY(!throughLink.save(untitled("secret"), &error));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(shared).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 01777u);
    QVERIFY(QDir(shared).isEmpty());
    Recovery own(root.filePath("own"), kDelayMs);
    QVERIFY(own.save(untitled("secret"), &error));
    QCOMPARE(own.snapshots().size(), 1);
    const QString folder =
        QDir(root.filePath("own")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)[0];
    const QString snapshot = root.filePath("own/" + folder + "/Tab_1.snapshot");
    QCOMPARE(::lstat(QFile::encodeName(snapshot).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
}

ZEPHALT_TEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
