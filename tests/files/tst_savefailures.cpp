// Saving on a real full disk and on a real read-only file system: the file on disk stays exactly
// as it was, the document still counts as changed, and the user is told why.
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "document/Recovery.h"
#include "files/encoding/FileIO.h"

namespace {
// Set once by main from the last argument, before the tests run. It has to be a mount point of its
// own, since a test remounts it read-only, and a small one, since another fills it to the last
// byte.
QString tmpfs;

// Takes every byte left on the tmpfs until the object goes.
struct Filler {
    QString path = tmpfs + "/filler";
    Filler() {
        QFile fill(path);
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) {
        }
        while (fill.write("f", 1) == 1) {
        }
    }
    ~Filler() { QFile::remove(path); }
};
}  // namespace

class TestSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
    void readOnlyFileSystemKeepsTheFile();
    void aFullStateDiskIsSaid();
};

void TestSaveFailures::fullDiskKeepsTheFile_data() {
    QTest::addColumn<int>("size");      // of the text saved
    QTest::addColumn<int>("original");  // the file's size before
    QTest::addColumn<bool>("linked");   // hard-linked: written in place
    QTest::newRow("below the write buffer") << 20 << 20 << false;
    QTest::newRow("around the write buffer") << 16 * 1024 + 7 << 20 << false;
    QTest::newRow("large") << 600 * 1024 << 20 << false;
    // The file already holds 4096 bytes, so the first 4096 of the 8000 can land on a full disk
    // before the write fails; by then the old text is overwritten and has to be put back.
    QTest::newRow("in place, 4 KB, one page") << 8000 << 4096 << true;
    QTest::newRow("in place, 40 KB") << 50000 << 40960 << true;
}

void TestSaveFailures::fullDiskKeepsTheFile() {
    QFETCH(int, size);
    QFETCH(int, original);
    QFETCH(bool, linked);
    const QString path = tmpfs + "/letter.txt";
    const QByteArray before =
        original == 20 ? QByteArray("twenty bytes exactly") : QByteArray(original - 1, 'o') + '!';
    writeBytes(path, before);
    if (linked) {
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(tmpfs + "/second-name").constData()) == 0);
    }
    MainFixture f;
    f.open(path);
    f.editor()->SetText(QString("x").repeated(size));
    {
        const Filler full;  // not a byte left
        f.choose("Writing");
    }
    QCOMPARE(readBytes(path), before);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QCOMPARE(f.prompter.beeps, 0);
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY(f.prompter.asked.last().text.contains("letter.txt"));
    QVERIFY(f.prompter.asked.last().text.contains("元のまま"));
    QVERIFY2(f.prompter.asked.last().text.contains("ディスクに空きがありません。"),
             qPrintable(f.prompter.asked.last().text));
    QFile::remove(tmpfs + "/second-name");
    QCOMPARE(QDir(tmpfs).entryList(QDir::Files | QDir::Hidden), QStringList{"letter.txt"});
    // With room again, a text that fits the disk is saved.
    if (size < 32 * 1024 && !linked) {
        f.choose("Writing");
        QCOMPARE(f.panel(2), QString("変更:なし"));
        QCOMPARE(readBytes(path).size(), size);
    }
    QFile::remove(path);
}

void TestSaveFailures::readOnlyFileSystemKeepsTheFile() {
    const QString path = tmpfs + "/notes.txt";
    {
        // Closed at the end of the block: a file still open for writing would make the read-only
        // remount fail.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes\n");
    }
    MainFixture f;
    f.open(path);
    f.editor()->SetSelStart(0);
    f.editor()->SetSelText("more ");
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", tmpfs}), 0);
    f.choose("Writing");
    // Writable again before the checks, because a failing check returns from the test at once and
    // would leave the folder read-only.
    QProcess::execute("mount", {"-o", "remount,rw", tmpfs});
    QCOMPARE(readBytes(path), QByteArray("notes\n"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY2(f.prompter.asked.last().text.contains("読み取り専用のファイルシステムです。"),
             qPrintable(f.prompter.asked.last().text));
    // Save as to the read-only place fails the same way and keeps the old name.
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", tmpfs}), 0);
    f.prompter.files.enqueue(tmpfs + "/other.txt");
    f.choose("NewWrite");
    QProcess::execute("mount", {"-o", "remount,rw", tmpfs});
    QVERIFY(!QFile::exists(tmpfs + "/other.txt"));
    QCOMPARE(f.active()->Caption(), QString("notes.txt"));
    QCOMPARE(f.active()->Dialog.FileName, path);
}

void TestSaveFailures::aFullStateDiskIsSaid() {
    // The disk of the state folder is full, the document's has room: an in-place save whose
    // journal cannot be written names the journal's folder, and writes nothing; snapshots that
    // cannot be written are said once, in panel 5 and a warning.
    QTemporaryDir place;
    const QString path = place.filePath("linked.txt");
    writeBytes(path, "old\n");
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(place.filePath("other-name")).constData()),
             0);
    const QString state = tmpfs + "/state";
    const QString journal = state + "/in-place";
    QVERIFY(QDir().mkpath(journal));
    fileio::setInPlaceJournal(journal);
    Recovery recovery(state, 50);
    MainFixture f;
    f.m().setRecovery(&recovery);
    f.open(path);
    {
        const Filler full;
        f.type("new ");
        f.choose("Writing");
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(f.panel(2), QString("変更:あり"));
        const QString told = f.prompter.asked.last().text;
        QVERIFY2(told.contains("保存前の内容を控えるフォルダ " + journal) &&
                     told.contains("ディスクに空きがありません") && told.contains("元のまま"),
                 qPrintable(told));
        const qsizetype before = f.prompter.asked.size();
        QVERIFY(QTest::qWaitFor([&] { return f.prompter.asked.size() > before; }, 5000));
        QCOMPARE(f.prompter.asked.last().title, QString("警告"));
        const QString down = f.prompter.asked.last().text;
        QVERIFY2(down.contains(state) && down.contains("ディスクに空きがありません"),
                 qPrintable(down));
        QVERIFY2(f.panel(5).contains("ディスクに空きがありません"), qPrintable(f.panel(5)));
        f.type("more ");
        QTest::qWait(300);
        QCOMPARE(f.prompter.asked.size(), before + 1);
    }
    f.m().setRecovery(nullptr);
    fileio::setInPlaceJournal(QString());
}

int main(int argc, char** argv) {
    TestHome home;
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: tst_savefailures [qtest options] TMPFS-FOLDER");
        return 2;
    }
    tmpfs = QString::fromLocal8Bit(argv[argc - 1]);
    TestSaveFailures test;
    // The folder is held back from QTest, which would take it for the name of a test function.
    return QTest::qExec(&test, argc - 1, argv);
}

#include "tst_savefailures.moc"
