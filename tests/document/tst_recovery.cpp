// Unsaved work in the recovery folder, through the real main window: written a little after the
// last change, gone once the document is saved or closed without its changes, invisible to a
// second run while its own run lives, and offered back (with formatting, file name and encoding)
// once that run has ended.
#include <QDir>
#include <QTemporaryDir>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "document/Recovery.h"
#include "files/FileControl.h"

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
    return {"Tab:1", "新規(1)", {}, encoding::defaultFormat(), text, {}};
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
}  // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void snapshotFollowsTheUnsavedChanges();
    void anotherRunSeesOnlyEndedRuns();
    void restoresTheDocumentsOfAnEndedRun();
    void declinedWorkIsDropped();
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
        f.open(path);
        f.editor()->SetSelStart(0);
        f.editor()->SetSelItalic(true);
        f.editor()->SetSelText(QStringLiteral("斜体"));
        f.m().flushRecovery();
        QCOMPARE(f.recovery.snapshots().size(), 2);
        f.main.reset();
    }
    RecoveringMain f(state);
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    FileControl::RestoreRecovered(f.m(), f.recovery);
    QCOMPARE(f.prompter.asked.last().title, QString("確認"));
    QVERIFY(f.prompter.asked.last().text.contains("2 件"));
    QCOMPARE(f.tabCaptions(), QStringList({"新規(1)", "新規(1)", "letter.txt"}));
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
    // They are this run's unsaved work now; the old run's folder is gone.
    QCOMPARE(f.recovery.snapshots().size(), 2);
    QCOMPARE(QDir(state).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Saving the restored file writes it, in its old encoding.
    f.choose("Writing");
    QCOMPARE(readBytes(path), QStringLiteral("斜体old\n").toUtf8());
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

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
