// In-place saves whose writer died, as the next start finds them: a file as the writer left it
// (torn anywhere, even by a power cut) is put back; a file changed, replaced or removed since
// is left alone, and its old bytes are kept where the user is told. Real files, a real writer
// in a child process that dies in the middle of its write; and a file swapped in while a
// writer writes is never written.
#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include "../support/Bytes.h"
#include "../support/DyingWriter.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"

namespace {
void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, bytes.constData(), size_t(bytes.size()), at), ssize_t(bytes.size()));
    ::close(fd);
}

// What happens to the file after its writer died.
enum class Then { Nothing, PageEndCut, PowerCut, Edited, EditedUntouchedPage, MadeAnew, Removed };
}  // namespace

class TestInterruptedSaves : public QObject {
    Q_OBJECT
private slots:
    void deadWriteIsPutBackOnlyOntoTheFileItLeft_data();
    void deadWriteIsPutBackOnlyOntoTheFileItLeft();
    void theUserIsToldWhatWasKept();
    void theFoldersMadeForTheJournalArePrivate();
    void aFileSwappedInWhileWritingIsNotWritten_data();
    void aFileSwappedInWhileWritingIsNotWritten();
};

void TestInterruptedSaves::deadWriteIsPutBackOnlyOntoTheFileItLeft_data() {
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("putBack");
    // Pieces that end inside pages, and a write that grows the file past its old end.
    QTest::newRow("died between pieces") << 10000 << "5000:n,3000:m" << Then::Nothing << true;
    QTest::newRow("died inside a piece, at a page's end, past the old end")
        << 10000 << "5000:n,7000:m" << Then::PageEndCut << true;
    QTest::newRow("a power cut kept a later page and lost an earlier one")
        << 10000 << "10000:n" << Then::PowerCut << true;
    QTest::newRow("edited by another program since") << 10000 << "5000:n" << Then::Edited << false;
    QTest::newRow("edited since in a page the write never reached")
        << 10000 << "4096:n" << Then::EditedUntouchedPage << false;
    QTest::newRow("removed, and a new file made at its path")
        << 10000 << "5000:n" << Then::MadeAnew << false;
    QTest::newRow("removed") << 10000 << "5000:n" << Then::Removed << false;
}

void TestInterruptedSaves::deadWriteIsPutBackOnlyOntoTheFileItLeft() {
    QFETCH(int, oldSize);
    QFETCH(QString, pieces);
    QFETCH(Then, then);
    QFETCH(bool, putBack);
    QTemporaryDir dir;
    const QString path = dir.filePath("linked.txt");
    const QString journal = dir.filePath("journal");
    const QByteArray old(oldSize, 'o');
    writeBytes(path, old);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(dir.filePath("other-name.txt")).constData()),
             0);
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                               {"--die-writing", path, journal, pieces}),
             0);
    QVERIFY(readBytes(path) != old);
    QByteArray expected;
    switch (then) {
        case Then::Nothing:
            break;
        case Then::PageEndCut:
            // The piece's copy stopped at a page's end: old bytes after it up to the old end,
            // the zeros of the room it had reserved after that.
            overwrite(path, 8192, QByteArray(oldSize - 8192, 'o') + QByteArray(12000 - oldSize, 0));
            break;
        case Then::PowerCut:
            overwrite(path, 0, QByteArray(4096, 'o'));
            break;
        case Then::Edited:
            overwrite(path, 100, "theirs");
            break;
        case Then::EditedUntouchedPage:
            overwrite(path, 9000, "theirs");
            break;
        case Then::MadeAnew:
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::remove(dir.filePath("other-name.txt")));
            writeBytes(path, QByteArray(oldSize, 'x'));
            break;
        case Then::Removed:
            QVERIFY(QFile::remove(path));
            break;
    }
    const QByteArray before = QFile::exists(path) ? readBytes(path) : QByteArray();
    fileio::setInPlaceJournal(journal);
    const fileio::InPlaceRecovery found = fileio::recoverInPlaceWrites();
    fileio::setInPlaceJournal(QString());
    if (putBack) {
        QCOMPARE(found.restored, QStringList{path});
        QVERIFY(found.kept.isEmpty());
        QCOMPARE(readBytes(path), old);
        QCOMPARE(QDir(journal).entryList(QDir::Files), QStringList());
        return;
    }
    // Left as it is, and the old bytes kept in a file of their own, which the journal gives
    // way to.
    QVERIFY(found.restored.isEmpty());
    QCOMPARE(found.kept.size(), 1);
    QCOMPARE(found.kept[0].file, path);
    QCOMPARE(QFile::exists(path), then != Then::Removed);
    if (then != Then::Removed) {
        QCOMPARE(readBytes(path), before);
    }
    QCOMPARE(readBytes(found.kept[0].copy), old);
    QCOMPARE(QFileInfo(found.kept[0].copy).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QDir(journal).entryList({"inplace-*"}, QDir::Files), QStringList());
    // The next start finds nothing more to say.
    fileio::setInPlaceJournal(journal);
    const fileio::InPlaceRecovery again = fileio::recoverInPlaceWrites();
    fileio::setInPlaceJournal(QString());
    QVERIFY(again.restored.isEmpty() && again.kept.isEmpty());
}

void TestInterruptedSaves::theUserIsToldWhatWasKept() {
    // At the start, before any file is opened: what was put back, and for a file changed since,
    // that it was left alone and where its old bytes are.
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal");
    const QString torn = dir.filePath("torn.txt");
    const QString changed = dir.filePath("changed.txt");
    for (const QString& path : {torn, changed}) {
        writeBytes(path, QByteArray(6000, 'o'));
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(path + ".link").constData()),
                 0);
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {"--die-writing", path, journal, "3000:n"}),
                 0);
    }
    overwrite(changed, 0, "theirs");
    MainFixture f;
    fileio::setInPlaceJournal(journal);
    FileControl::RecoverInterruptedSaves(f.m());
    fileio::setInPlaceJournal(QString());
    QCOMPARE(f.prompter.asked.size(), 2);
    QVERIFY(f.prompter.asked[0].text.contains(torn));
    QCOMPARE(f.prompter.asked[1].title, QString("警告"));
    const QString told = f.prompter.asked[1].text;
    QVERIFY2(told.contains(changed) && told.contains("そのままにしてあります"), qPrintable(told));
    const QStringList copies = QDir(journal).entryList({"kept-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(told.contains(QDir(journal).filePath(copies[0])));
    QCOMPARE(readBytes(changed).left(6), QByteArray("theirs"));
}

void TestInterruptedSaves::theFoldersMadeForTheJournalArePrivate() {
    // The first in-place save of a fresh account makes the state folders: every one it makes
    // is the user's alone, not only the journal's own.
    QTemporaryDir dir;
    const QString state = dir.filePath("state");
    const QString journal = state + "/zephalt-editor/in-place";
    const QString path = dir.filePath("linked.txt");
    writeBytes(path, "old\n");
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(dir.filePath("other-name.txt")).constData()),
             0);
    fileio::setInPlaceJournal(journal);
    QString error;
    QVERIFY2(fileio::writeFile(path, "new\n", &error), qPrintable(error));
    fileio::setInPlaceJournal(QString());
    QCOMPARE(readBytes(dir.filePath("other-name.txt")), QByteArray("new\n"));
    for (const QString& folder : {state, state + "/zephalt-editor", journal}) {
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    }
}

void TestInterruptedSaves::aFileSwappedInWhileWritingIsNotWritten_data() {
    QTest::addColumn<bool>("linked");  // hard-linked, so written in place
    QTest::newRow("by replacement") << false;
    QTest::newRow("in place") << true;
}

void TestInterruptedSaves::aFileSwappedInWhileWritingIsNotWritten() {
    // Another file is moved over the name after the writer opened it: the commit fails, the file
    // moved in is untouched, and the file opened keeps its old bytes.
    QFETCH(bool, linked);
    QTemporaryDir dir;
    const QString path = dir.filePath("file.txt");
    const QString other = dir.filePath("other-name.txt");
    writeBytes(path, "old text\n");
    if (linked) {
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
    } else {
        QVERIFY(QFile::copy(path, other));
    }
    fileio::FileWriter writer(path);
    QVERIFY(writer.open());
    QCOMPARE(writer.writesInPlace(), linked);
    QVERIFY(writer.write("new text\n"));
    writeBytes(dir.filePath("swapped"), "swapped in\n");
    QCOMPARE(::rename(QFile::encodeName(dir.filePath("swapped")).constData(),
                      QFile::encodeName(path).constData()),
             0);
    QVERIFY(!writer.commit());
    QVERIFY2(writer.errorString().contains("置き換えられています"),
             qPrintable(writer.errorString()));
    QCOMPARE(writer.outcome(), fileio::Outcome::Untouched);
    QCOMPARE(readBytes(path), QByteArray("swapped in\n"));
    QCOMPARE(readBytes(other), QByteArray("old text\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"file.txt", "other-name.txt"}));
}

int main(int argc, char** argv) {
    if (const int died = dieWritingIfAsked(argc, argv); died >= 0) {
        return died;
    }
    TestHome home;
    QApplication app(argc, argv);
    TestInterruptedSaves test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedsaves.moc"
