// Saving on a real full disk and on a real read-only file system: the file on disk stays exactly
// as it was, the document still counts as changed, and the user is told why.
#include <QFile>
#include <QProcess>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"

namespace {
QString tmpfs;

}  // namespace

class TestSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsTheFile();
    void readOnlyFileSystemKeepsTheFile();
};

void TestSaveFailures::fullDiskKeepsTheFile() {
    const QString path = tmpfs + "/letter.txt";
    const QByteArray original = QByteArray("original line\n").repeated(1400);  // about 20 KB
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(original), original.size());
    }
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    f.editor()->SetSelStart(0);
    f.editor()->SetSelText(QString("x").repeated(600 * 1024));
    f.choose("Writing");
    QCOMPARE(readBytes(path), original);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.beeps, 0);
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY(f.prompter.asked.last().text.contains("letter.txt"));
    QCOMPARE(QDir(tmpfs).entryList(QDir::Files), QStringList{"letter.txt"});
}

void TestSaveFailures::readOnlyFileSystemKeepsTheFile() {
    const QString path = tmpfs + "/notes.txt";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes\n");
    }
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    f.editor()->SetSelStart(0);
    f.editor()->SetSelText("more ");
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", tmpfs}), 0);
    f.choose("Writing");
    QProcess::execute("mount", {"-o", "remount,rw", tmpfs});
    QCOMPARE(readBytes(path), QByteArray("notes\n"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    // Save as to the read-only place fails the same way and keeps the old name.
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", tmpfs}), 0);
    f.prompter.files.enqueue(tmpfs + "/other.txt");
    f.choose("NewWrite");
    QProcess::execute("mount", {"-o", "remount,rw", tmpfs});
    QVERIFY(!QFile::exists(tmpfs + "/other.txt"));
    QCOMPARE(f.active()->Caption(), QString("notes.txt"));
    QCOMPARE(f.active()->Dialog.FileName, path);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: tst_savefailures [qtest options] TMPFS-FOLDER");
        return 2;
    }
    tmpfs = QString::fromLocal8Bit(argv[argc - 1]);
    TestSaveFailures test;
    return QTest::qExec(&test, argc - 1, argv);
}

#include "tst_savefailures.moc"
