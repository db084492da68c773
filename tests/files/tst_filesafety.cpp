// The user's files through the real open and save commands, on real files: an unchanged save
// gives back every byte, a save keeps the file's owner and hard links and works in a folder it
// cannot write to, a save whose folder is gone says so, and reading refuses what is no regular
// file or too large before it reads a byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"

namespace {
constexpr uid_t kNobody = 65534;

// Bytes with NULs in them, every one of the literal.
template <std::size_t N>
QByteArray raw(const char (&bytes)[N]) {
    return QByteArray(bytes, N - 1);
}

QString lastWarning(const MainFixture& f) {
    return f.prompter.asked.isEmpty() ? QString() : f.prompter.asked.last().text;
}

// Run as an unprivileged user by the read-only folder test: opens the file, adds a line at the
// top, saves, and exits 0 when the save succeeded.
int saveAsChild(const QString& path) {
    RichTextControl control;
    if (!control.FillFromFile(path, 1).ok) {
        return 2;
    }
    control.SetSelText(QStringLiteral("added\n"));
    const RichTextControl::FileResult saved = control.SaveFile(path, 1);
    if (!saved.ok) {
        qWarning("%s", qPrintable(saved.error));
    }
    return saved.ok ? 0 : 1;
}

// Run by the kill test: writes the file in place (it is hard-linked) with the new bytes, again
// and again, keeping the old bytes in the journal folder, until it is killed. The pieces are
// small and a little apart, so that most of the time goes to writing them.
int writeInPlaceChild(const QString& path, const QString& journal, char fill) {
    fileio::setInPlaceJournal(journal);
    const QByteArray piece(64 * 1024, fill);
    std::printf("writing\n");
    std::fflush(stdout);
    for (;;) {
        fileio::FileWriter writer(path);
        bool ok = writer.open() && writer.writesInPlace();
        for (int i = 0; ok && i < (20 << 20) / piece.size(); ++i) {
            ok = writer.write(piece);
            ::usleep(300);
        }
        if (!ok || !writer.commit()) {
            qWarning("%s", qPrintable(writer.errorString()));
            return 1;
        }
    }
}
}  // namespace

class TestFileSafety : public QObject {
    Q_OBJECT
private slots:
    void unchangedSaveGivesBackEveryByte_data();
    void unchangedSaveGivesBackEveryByte();
    void editsKeepEachLinesEnding();
    void saveIntoAFolderThatIsGone();
    void saveKeepsOwnerAndHardLinks();
    void saveInAFolderItCannotWrite();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void manyFormattingRunsLoadQuickly();
    void inPlaceWriteKilledIsPutBack();
    void aFileSwappedInIsNotWritten_data();
    void aFileSwappedInIsNotWritten();
    void aFileChangedElsewhereAsksFirst();
    void aReadOnlyFileIsRefused_data();
    void aReadOnlyFileIsRefused();
    void keepsModeAndAttributesAndLongNames();
    void readingStopsAtTheLimit();
    void aNameThatIsNotUtf8();

private:
    QTemporaryDir dir;
};

void TestFileSafety::unchangedSaveGivesBackEveryByte_data() {
    QTest::addColumn<QString>("title");  // its extension chooses how it is read
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lone LF in a file whose first break is CR")
        << "data.txt" << raw("head\rbody\nmore\x00\xff\r");
    QTest::newRow("CR CR LF") << "two.txt" << QByteArray("a\r\r\nb\r\n");
    QTest::newRow("mixed endings, no final break")
        << "mixed.txt" << QByteArray("one\r\ntwo\nthree\rfour");
    QTest::newRow("LF only, read line by line") << "setup.ini" << QByteArray("[a]\nkey=1\n");
    QTest::newRow("no final break, read line by line") << "notes.conf" << QByteArray("x=1");
    QTest::newRow("CR only, read line by line") << "old.cfg" << QByteArray("a\rb\r");
    QTest::newRow("doubled UTF-8 BOM")
        << "bom.txt" << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + QStringLiteral("日本\n").toUtf8();
    QTest::newRow("U+2029 inside a line")
        << "para.txt" << QStringLiteral("前\u2029後\n次").toUtf8();
    QTest::newRow("frame markers") << "marks.txt" << QStringLiteral("a\uFDD0b\uFDD1c").toUtf8();
    QTest::newRow("damaged CP932 with an NEC-selected IBM character")
        << "damaged.txt" << QByteArray("\xee\xe8\x82\xa0\xff\r\n\x87\x40\r\n");
    QTest::newRow("both spellings of one CP932 character")
        << "twice.txt" << QByteArray("\xed\x40\r\n\xfa\x5c\r\n");
    QTest::newRow("EUC-JP with JIS X 0212 signs")
        << "euc.txt" << QByteArray("\x8f\xa2\xc3\xa4\xa2\xa4\xa4\n\xa4\xa6\x8f\xa2\xb7\xa2\xcc\n");
    QTest::newRow("UTF-16 with CR and U+2029") << "wide.txt"
                                               << raw("\xff\xfe"
                                                      "a\x00\r\x00"
                                                      "b\x00\x29\x20"
                                                      "c\x00");
    QTest::newRow("binary") << "image.dat" << raw("\x89PNG\r\n\x1a\n\x00\x00\r\xff\n");
}

void TestFileSafety::unchangedSaveGivesBackEveryByte() {
    QFETCH(QString, title);
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(title);
    writeBytes(path, bytes);
    MainFixture f;
    f.open(path);
    QCOMPARE(f.active()->Caption(), title);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    for (int save = 0; save < 2; ++save) {
        f.choose("Writing");
        QCOMPARE(f.panel(5), QString("ドキュメントを上書き保存しました。"));
        QCOMPARE(readBytes(path).toHex(' '), bytes.toHex(' '));
    }
    // Opened again, it still reads the same and saves the same.
    f.open(path);
    f.choose("Writing");
    QCOMPARE(readBytes(path).toHex(' '), bytes.toHex(' '));
}

void TestFileSafety::editsKeepEachLinesEnding() {
    const QString path = dir.filePath("edit.txt");
    writeBytes(path, "a\r\nb\nc\nd\re");
    MainFixture f;
    f.open(path);
    // An edited line keeps its ending; a new line takes the most frequent one (LF).
    f.editor()->SetSelStart(QStringLiteral("a\r\nb").size());
    f.editor()->SetSelText(QStringLiteral("2\r\nnew"));
    f.choose("Writing");
    QCOMPARE(readBytes(path), QByteArray("a\r\nb2\nnew\nc\nd\re"));
    // An edited character of EUC-JP that the encoder has no bytes for is written as read.
    const QString euc = dir.filePath("euc-edit.txt");
    writeBytes(euc, "\xa4\xa2\xa4\xa4\x8f\xa2\xc3\n");
    f.open(euc);
    QCOMPARE(f.editor()->File().PlainFormat.codec, QByteArray("EUC-JP"));
    QCOMPARE(f.editor()->Text(), QStringLiteral("あい\u00A6\r\n"));
    f.editor()->SetSelStart(3);
    f.editor()->SetSelText(QStringLiteral("\u00A6"));
    f.choose("Writing");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(readBytes(euc).toHex(' '), QByteArray("a4 a2 a4 a4 8f a2 c3 8f a2 c3 0a"));
}

void TestFileSafety::saveIntoAFolderThatIsGone() {
    const QString folder = dir.filePath("gone");
    const QString path = folder + "/letter.txt";
    writeBytes(path, "text\n");
    MainFixture f;
    f.open(path);
    f.type("more ");
    QVERIFY(QDir(folder).removeRecursively());
    f.choose("Writing");
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY2(!lastWarning(f).contains("元のまま"), qPrintable(lastWarning(f)));
    QVERIFY2(lastWarning(f).contains("ファイルは作られていません"), qPrintable(lastWarning(f)));
    QVERIFY2(lastWarning(f).contains("フォルダ"), qPrintable(lastWarning(f)));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestFileSafety::saveKeepsOwnerAndHardLinks() {
    if (::geteuid() != 0) {
        QSKIP("needs root to give a file to another user");
    }
    const QString path = dir.filePath("theirs.txt");
    const QString link = dir.filePath("theirs-link.txt");
    writeBytes(path, "their text\n");
    QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    MainFixture f;
    f.open(path);
    f.type("root's ");
    f.choose("Writing");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(readBytes(path), QByteArray("root's their text\n"));
    QCOMPARE(after.st_uid, kNobody);
    QCOMPARE(after.st_gid, gid_t(kNobody));
    QCOMPARE(after.st_mode & 0777, mode_t(0640));
    // The other name sees the same text: one file, still.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(readBytes(link), QByteArray("root's their text\n"));
}

void TestFileSafety::saveInAFolderItCannotWrite() {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()) {
        QSKIP("needs root and setpriv to save as another user");
    }
    // A folder of root's that the other user may enter but not write, holding a file of theirs.
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString path = folder + "/mine.txt";
    writeBytes(path, "line\n");
    QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    // This program, from where the other user may run it.
    const QString program = dir.filePath("child");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ::chmod(QFile::encodeName(program).constData(), 0755);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program,
                            "--save-as-child", path});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(readBytes(path), QByteArray("added\nline\n"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.txt"});
}

void TestFileSafety::refusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "device";
    QTest::newRow("larger than a quarter of the memory") << "oversize";
}

void TestFileSafety::refusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);
    const QString path = dir.filePath(kind + ".txt");
    QFile::remove(path);
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        // Sparse: no disk is used, and a read would take more memory than the machine has.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(fileio::maxReadSize() + 1));
    }
    MainFixture f;
    QElapsedTimer clock;
    clock.start();
    f.open(path);
    QVERIFY2(clock.elapsed() < 5000, "the refusal comes before any reading");
    QCOMPARE(f.m().registry().count(), 1);
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY(lastWarning(f).contains(kind + ".txt"));
    QVERIFY2(lastWarning(f).contains(kind == "oversize" ? "大きすぎます"
                                                        : "通常のファイルではありません"),
             qPrintable(lastWarning(f)));
}

void TestFileSafety::manyFormattingRunsLoadQuickly() {
    // One paragraph of 20 000 runs and a font table of 20 000 fonts; laid out run by run, this
    // took minutes.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl";
    for (int i = 0; i < 20000; ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil Font" + QByteArray::number(i) + ";}";
    }
    rtf += "}\\pard ";
    for (int i = 0; i < 20000; ++i) {
        rtf += (i % 2 ? "{\\b x}" : "{\\i y}");
    }
    rtf += "\\par}";
    const QString path = dir.filePath("runs.rtf");
    writeBytes(path, rtf);
    MainFixture f;
    f.open(path);
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QCOMPARE(f.editor()->TextLength(), 20000);
    f.editor()->SetSelStart(1);
    f.editor()->SetSelLength(1);
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(true));
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(1);
    QCOMPARE(f.editor()->SelItalic(), std::optional<bool>(true));
}

void TestFileSafety::inPlaceWriteKilledIsPutBack() {
    // A hard-linked file (written in place) whose writer is killed at a random point of its
    // write: the next start puts back the bytes the file had before that write, so the file is
    // always whole, old or new, never torn.
    const QString path = dir.filePath("linked.bin");
    const QString journal = dir.filePath("journal");
    const QByteArray old(20 << 20, 'o');
    writeBytes(path, old);
    QVERIFY(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(dir.filePath("other-name.bin")).constData()) == 0);
    fileio::setInPlaceJournal(journal);
    // Killed before the journal's head was whole (made, or half written): nothing was touched,
    // and nothing is left behind; a file that is not a journal stays.
    QVERIFY(QDir().mkpath(journal));
    QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeBytes(journal + "/inplace-empty", "");
    writeBytes(journal + "/inplace-half", "ZINP");
    writeBytes(journal + "/inplace-other", "not a journal of ours, but long enough to hold a head");
    QVERIFY(fileio::recoverInPlaceWrites().restored.isEmpty());
    QCOMPARE(QDir(journal).entryList(QDir::Files), QStringList{"inplace-other"});
    QFile::remove(journal + "/inplace-other");
    int torn = 0, putBack = 0;
    constexpr int kKills = 20;
    for (int kill = 0; kill < kKills; ++kill) {
        const char fill = kill % 2 ? 'o' : 'n';
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--write-in-place-child", path, journal, QString(QChar(fill))});
        QVERIFY(child.waitForReadyRead(30000));
        ::usleep(QRandomGenerator::global()->bounded(300000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        putBack += int(fileio::recoverInPlaceWrites().restored.size());
        const QByteArray now = readBytes(path);
        const bool whole = now.size() == old.size() &&
                           (now.count('o') == now.size() || now.count('n') == now.size());
        torn += !whole;
    }
    std::printf("in-place writes killed: %d, torn after the next start: %d, put back: %d\n", kKills,
                torn, putBack);
    QCOMPARE(torn, 0);
    QVERIFY(putBack > 0);
    QVERIFY(QDir(journal).isEmpty());
    fileio::setInPlaceJournal(QString());
}

void TestFileSafety::aFileSwappedInIsNotWritten_data() {
    QTest::addColumn<bool>("symlink");  // else another regular file moved over it
    QTest::addColumn<bool>("linked");   // hard-linked, so written in place
    QTest::newRow("a symlink swapped in") << true << false;
    QTest::newRow("a symlink swapped in, in place") << true << true;
    QTest::newRow("another file moved over it") << false << false;
}

void TestFileSafety::aFileSwappedInIsNotWritten() {
    // The file's owner swaps something else in under the name between the open and the save
    // (the folder lets them): the save writes to nothing but the file it opened, and says so.
    QFETCH(bool, symlink);
    QFETCH(bool, linked);
    QTemporaryDir place;
    const QString path = place.filePath("shared.txt");
    const QString secret = place.filePath("secret");
    writeBytes(path, "their text\n");
    writeBytes(secret, "root only\n");
    ::chmod(QFile::encodeName(secret).constData(), 0600);
    if (linked) {
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(place.filePath("other-name")).constData()),
                 0);
    }
    MainFixture f;
    f.open(path);
    f.type("typed ");
    QVERIFY(QFile::rename(path, place.filePath("moved-away.txt")));
    if (symlink) {
        QVERIFY(QFile::link(secret, path));
    } else {
        // Someone else's file: one of the user's own would be an editor's save (asked about).
        if (::geteuid() != 0) {
            QSKIP("needs root to give the file to another user");
        }
        writeBytes(path, "another file\n");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
    f.choose("Writing");
    QCOMPARE(readBytes(secret), QByteArray("root only\n"));
    QCOMPARE(readBytes(path), symlink ? QByteArray("root only\n") : QByteArray("another file\n"));
    QCOMPARE(QFileInfo(path).isSymLink(), symlink);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY2(lastWarning(f).contains("置き換えられています"), qPrintable(lastWarning(f)));
    QVERIFY(lastWarning(f).contains("何も書き込んでいません"));
}

void TestFileSafety::aFileChangedElsewhereAsksFirst() {
    const QString path = dir.filePath("changed-elsewhere.txt");
    writeBytes(path, "first\n");
    MainFixture f;
    f.open(path);
    f.type("mine ");
    // Another program writes the file (in place: the same file, another size and time).
    {
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Append));
        other.write("theirs\n");
    }
    f.prompter.answers.enqueue(Prompter::Answer::No);
    f.choose("Writing");
    QCOMPARE(f.prompter.asked.last().title, QString("確認"));
    QVERIFY(f.prompter.asked.last().text.contains("ほかのプログラムによって変更されています"));
    QCOMPARE(readBytes(path), QByteArray("first\ntheirs\n"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.choose("Writing");
    QCOMPARE(readBytes(path), QByteArray("mine first\n"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // Replaced by another file of the user's own, as another editor saves: asked too.
    writeBytes(path + ".new", "replaced\n");
    QVERIFY(::rename(QFile::encodeName(path + ".new").constData(),
                     QFile::encodeName(path).constData()) == 0);
    f.type("+");
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    const qsizetype before = f.prompter.asked.size();
    f.choose("Writing");
    QCOMPARE(f.prompter.asked.size(), before + 1);
    QCOMPARE(f.prompter.asked.last().title, QString("確認"));
    QCOMPARE(readBytes(path), QByteArray("mine +first\n"));
    // Its own save is no change by another program: the next save asks nothing.
    const qsizetype asked = f.prompter.asked.size();
    f.type("again ");
    f.choose("Writing");
    QCOMPARE(f.prompter.asked.size(), asked);
    QCOMPARE(readBytes(path), QByteArray("mine +again first\n"));
}

void TestFileSafety::aReadOnlyFileIsRefused_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");  // written in place
    QTest::newRow("0444") << 0444 << false;
    QTest::newRow("0444, hard-linked") << 0444 << true;
    QTest::newRow("0466: others may write, its owner may not") << 0466 << false;
}

void TestFileSafety::aReadOnlyFileIsRefused() {
    // The user's read-only mark holds (the superuser's save too): a 警告 says so and nothing is
    // written; Save As to another name is the way out.
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QTemporaryDir place;
    const QString path = place.filePath("kept.txt");
    writeBytes(path, "mine\n");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (linked) {
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(place.filePath("other-name")).constData()),
                 0);
    }
    const fileio::FileStamp before = fileio::stampOf(path);
    MainFixture f;
    f.open(path);
    f.type("more ");
    f.choose("Writing");
    QCOMPARE(readBytes(path), QByteArray("mine\n"));
    QCOMPARE(fileio::stampOf(path), before);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY2(lastWarning(f).contains("読み取り専用のファイルです") &&
                 lastWarning(f).contains("何も書き込んでいません"),
             qPrintable(lastWarning(f)));
    f.prompter.files.enqueue(place.filePath("copy.txt"));
    f.choose("NewWrite");
    QCOMPARE(readBytes(place.filePath("copy.txt")), QByteArray("more mine\n"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
}

void TestFileSafety::keepsModeAndAttributesAndLongNames() {
    // An atomic save keeps the file's extended attributes and, as root, its whole mode; a name
    // as long as the file system allows still saves (the temporary name is short).
    const QString path = dir.filePath("kept.txt");
    writeBytes(path, "text\n");
    const QByteArray name = QFile::encodeName(path);
    const bool attributes = ::setxattr(name.constData(), "user.zephalt", "kept", 4, 0) == 0;
    const mode_t mode = ::geteuid() == 0 ? 04754 : 0640;
    QCOMPARE(::chmod(name.constData(), mode), 0);
    MainFixture f;
    f.open(path);
    f.type("more ");
    f.choose("Writing");
    QCOMPARE(readBytes(path), QByteArray("more text\n"));
    struct stat st {};
    QCOMPARE(::stat(name.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode);
    if (attributes) {
        char value[16] = {};
        QCOMPARE(::getxattr(name.constData(), "user.zephalt", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    } else {
        qWarning("no user attributes on this file system: that part is not checked");
    }
    const QString longName = dir.filePath(QString(250, 'n') + ".txt");
    QCOMPARE(QFile::encodeName(QFileInfo(longName).fileName()).size(), 254);
    writeBytes(longName, "long\n");
    f.open(longName);
    f.type("x");
    f.choose("Writing");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(readBytes(longName), QByteArray("xlong\n"));
    QVERIFY(QDir(dir.path()).entryList({".zephalt-*"}, QDir::Hidden | QDir::Files).isEmpty());
}

void TestFileSafety::readingStopsAtTheLimit() {
    // A file of the system's that says it is empty and never ends: reading stops at the limit.
    QByteArray bytes;
    QString error;
    QElapsedTimer took;
    took.start();
    QVERIFY(!fileio::readAll("/proc/self/pagemap", &bytes, &error, {.limit = 8 << 20}));
    QVERIFY2(error.contains("大きすぎます"), qPrintable(error));
    QVERIFY(bytes.isEmpty());
    QVERIFY(took.elapsed() < 20000);
}

void TestFileSafety::aNameThatIsNotUtf8() {
    // A name in another system's encoding (Shift_JIS bytes, not UTF-8) opens and saves under its
    // own bytes, as the command line names it.
    QTemporaryDir own;
    const QByteArray raw = QFile::encodeName(own.path()) + "/\x93\xfa\x96\x7b-\xff.txt";
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "body\n", 5), ssize_t(5));
        ::close(fd);
    }
    const QString path = fileio::decodeName(raw);
    QCOMPARE(fileio::encodeName(path), raw);
    MainFixture f;
    QVERIFY(FileControl::OpenPath(f.m(), path));
    QCOMPARE(f.editor()->Text(), QString("body\r\n"));
    f.type("new ");
    f.choose("Writing");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QFile written;
    const int fd = ::open(raw.constData(), O_RDONLY);
    QVERIFY(fd >= 0 && written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(written.readAll(), QByteArray("new body\n"));
    // No look-alike was made beside it (Qt does not list the file itself).
    QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--save-as-child") {
        return saveAsChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && QByteArray(argv[1]) == "--write-in-place-child") {
        return writeInPlaceChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 argv[4][0]);
    }
    // The children are killed: only the test itself has a home to remove.
    TestHome home;
    TestFileSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filesafety.moc"
