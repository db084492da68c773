/*
 * Drives the editor's main window the way a user would and checks what happens to files: opening,
 * saving, saving under another name, encodings, line endings, recent files and loads cut short.
 * Most tests write bytes into one shared temporary folder, queue answers on the fixture's scripted
 * prompter, run a command, then compare the tabs, status panels, editor text and the bytes left on
 * disk. The queueing has to come before the command, because the questions are asked while the
 * command runs. Functions ending in _data supply rows to the test of the same name. A few tests
 * use the real Qt dialogs instead and work them from a timer that fires inside the dialog's own
 * event loop.
 */
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStringEncoder>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "document/LineNumberGutter.h"
#include "files/FileControl.h"
#include "files/FileType.h"
#include "files/RecentFiles.h"
#include "platform/QtPrompter.h"
#include "shell/FileFormatButton.h"
#include "shell/StatusPanels.h"

// Qt Test calls the private slots in the order declared here, and runs a slot once per row when a
// _data slot of the same name exists. The window is built anew in each test that needs one, but
// the folder and the stored list of recent files outlive a single test.
class TestFileControl : public QObject {
    Q_OBJECT
private slots:
    void fileTypePart_data();
    void fileTypePart();
    void opensThroughTheDialog();
    void cancelledOpenUsesASerial();
    void droppedFilesOpen_data();
    void droppedFilesOpen();
    void cancellingADialogStaysInTheDocument_data();
    void cancellingADialogStaysInTheDocument();
    void filesNamedOnTheCommandLine_data();
    void filesNamedOnTheCommandLine();
    void lineByLineEndsEveryLine();
    void failedOpenLeavesNoHalfOpenDocument();
    void unchangedSaveIsByteIdentical();
    void saveAsRenamesAndAddsTheExtension();
    void failedSaveKeepsTheFileAndTheChange();
    void unencodableCharactersAreRefused();
    void unencodableCharactersOfferUnicode_data();
    void unencodableCharactersOfferUnicode();
    void theChoiceOfAnEncodingByKeyboard();
    void theFileFormatIsShownAndChosen();
    void linesAreNumberedInPagesAndScripts();
    void documentsAreColouredByTheirLanguage();
    void reopenInAnotherEncoding();
    void openInAChosenEncoding();
    void mailTextInIso2022Jp();
    void aPageIsReadInTheEncodingItDeclares_data();
    void aPageIsReadInTheEncodingItDeclares();
    void recentFiles();
    void damagedFileIsReportedAndKept();
    void richTextByTheFileName();
    void largeLineByLineFileInChunks();
    void largeFileShowsWhileItGoesIn();
    void dotlessFilesArePlainText();
    void saveAsStartsFromItsOwnFilter_data();
    void saveAsStartsFromItsOwnFilter();
    void dialogShowsEachFilterOnceAndAllFiles();
    void unopenedDocumentLeavesTheActiveState_data();
    void unopenedDocumentLeavesTheActiveState();

private:
    // Shared by the whole run and removed with the object. Files left by one test are still there
    // in the next, so a test writes what it opens, and names used as absent, such as gone.txt and
    // missing.txt, must not be created anywhere in this class.
    QTemporaryDir dir;
};

// The part keeps its case and decides both how a file is read and whether a save writes rich text,
// so the rows pair upper and lower case of the same extension.
void TestFileControl::fileTypePart_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("mode");  // ReadMode
    QTest::addColumn<bool>("rich");
    using M = FileType::ReadMode;
    QTest::newRow("memo.txt") << "memo.txt"
                              << "txt" << int(M::PlainText) << false;
    QTest::newRow("report.TXT") << "report.TXT"
                                << "TXT" << int(M::PlainText) << false;
    // The match on rich text is case-sensitive: "RTF" is read as plain text and saved as such,
    // while "rtf" below is rich.
    QTest::newRow("old.RTF") << "old.RTF"
                             << "RTF" << int(M::PlainText) << false;
    // The part is what lies between the first dot and the second, not the last extension.
    // "page.old.rtf" gives "old", so it is read line by line and not as rich text.
    QTest::newRow("page.old.rtf") << "page.old.rtf"
                                  << "old" << int(M::LineByLine) << false;
    QTest::newRow("setup.ini") << "setup.ini"
                               << "ini" << int(M::LineByLine) << false;
    QTest::newRow("main.c") << "main.c"
                            << "c" << int(M::PlainText) << false;
    QTest::newRow("letter.doc") << "letter.doc"
                                << "doc" << int(M::RichText) << true;
    QTest::newRow("memo.rtf") << "memo.rtf"
                              << "rtf" << int(M::RichText) << true;
    // A leading dot counts as the first one, with nothing before it, so the rest of the name is
    // the part.
    QTest::newRow(".htaccess") << ".htaccess"
                               << "htaccess" << int(M::LineByLine) << false;
}

void TestFileControl::fileTypePart() {
    QFETCH(QString, title);
    QFETCH(QString, part);
    QCOMPARE(FileType::FileTypePart(title), part);
    // QTEST compares with the named column of the current row, which is why mode and rich are not
    // fetched above.
    QTEST(int(FileType::readMode(part)), "mode");
    QTEST(FileType::writesRichText(part), "rich");
    // A name without a dot gives a null string, not just an empty one; isNull tells the two apart
    // where a comparison with QString() would not.
    QVERIFY(FileType::FileTypePart("Makefile").isNull());
    // The index counts filter entries from 0: entry 0 of the save filter gives .txt and entry 3
    // gives .htm. Entry 10 of the open filter gives no extension to add.
    QCOMPARE(FileType::filterExtension(FileType::SaveFilter, 0), QString(".txt"));
    QCOMPARE(FileType::filterExtension(FileType::SaveFilter, 3), QString(".htm"));
    QCOMPARE(FileType::filterExtension(FileType::OpenFilter, 10), QString());
}

void TestFileControl::opensThroughTheDialog() {
    const QString path = dir.filePath("memo.txt");
    writeBytes(path, QStringLiteral("こんにちは\nworld\n").toUtf8());
    MainFixture f;
    // The path is what the scripted dialog will return, so it has to be queued before the click
    // that opens the dialog.
    f.prompter.files.enqueue(path);
    f.clickTool("ToolOpen");
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.prompter.asked[0].kind, QString("open"));
    QCOMPARE(f.prompter.asked[0].title, QString("開く"));
    QCOMPARE(f.prompter.asked[0].text, FileType::OpenFilter);
    // The window starts with one untitled document holding Tab:1, so the first file opened gets
    // the next key.
    QCOMPARE(f.active()->Tag(), QString("Tab:2"));
    QCOMPARE(f.active()->Caption(), QString("memo.txt"));
    // The file has bare LF, but the editor's text holds CR LF at each break. Positions used
    // further down count both characters.
    QCOMPARE(f.editor()->Text(), QString("こんにちは\r\nworld\r\n"));
    QCOMPARE(f.panel(1), QString("memo.txt"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QVERIFY(f.enabled("ToolWrite"));
    QCOMPARE(f.registryFault(), QString());
    // Changed, and changed back: only what the edits touched is compared with the saved text.
    f.editor()->SetSelStart(2);
    // Typing and then deleting must bring the unchanged state back, so the state comes from
    // comparing text and not from a flag that an edit sets for good.
    f.type("x");
    QCOMPARE(f.panel(2), QString("変更:あり"));
    f.key(Qt::Key_Backspace);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // Position 8 is the "o" of world: five kana take 0 to 4, CR and LF take 5 and 6, and "w" is 7.
    // Replacing one letter keeps the length, so a comparison of lengths alone would miss the
    // change.
    f.editor()->SetSelStart(8);
    f.editor()->SetSelLength(1);
    f.type("W");  // the same length, another letter
    QCOMPARE(f.panel(2), QString("変更:あり"));
    f.editor()->SetSelStart(8);
    f.editor()->SetSelLength(1);
    f.type("o");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // At the end of the text, Return adds a line break and a single Backspace has to take the
    // whole break out again for the text to match the saved one.
    f.editor()->SetSelStart(f.editor()->TextLength());
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Backspace);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // The same file again: the same caption under another key.
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    // Opening a path that is open already makes a second document; captions may repeat, so the Tab
    // key and not the caption identifies a document.
    QCOMPARE(f.tabCaptions(), (QStringList{"新規(1)", "memo.txt", "memo.txt"}));
    QCOMPARE(f.active()->Tag(), QString("Tab:3"));
    // And from the command line.
    QVERIFY(FileControl::OpenPath(f.m(), path));
    QCOMPARE(f.active()->Tag(), QString("Tab:4"));
}

// Each row gives one line number per file, counted from 1 as on a command line, with 0 for none
// given. caretLine is counted from 0, so +3 is expected as 2.
void TestFileControl::filesNamedOnTheCommandLine_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QString>("typedFirst");  // into the untitled document, before
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("caretLine");  // 0-based, in the active document
    QTest::newRow("two files") << QStringList{"lines.txt", "memo.txt"} << QList<int>{0, 0}
                               << QString() << QStringList{"lines.txt", "memo.txt"} << 0;
    QTest::newRow("+3") << QStringList{"lines.txt"} << QList<int>{3} << QString()
                        << QStringList{"lines.txt"} << 2;
    // The file has five lines, 0 to 4, so 99 is held at 4 instead of failing or leaving the caret
    // at the start.
    QTest::newRow("past the last line: the last")
        << QStringList{"lines.txt"} << QList<int>{99} << QString() << QStringList{"lines.txt"} << 4;
    QTest::newRow("typed into the untitled document: it stays")
        << QStringList{"lines.txt"} << QList<int>{2} << QString("mine")
        << QStringList{"新規(1)", "lines.txt"} << 1;
    // With no file opened the untitled document has to stay, or the window would be left without a
    // document.
    QTest::newRow("nothing opened: the untitled document stays")
        << QStringList{"missing.txt"} << QList<int>{0} << QString() << QStringList{"新規(1)"} << 0;
}

void TestFileControl::filesNamedOnTheCommandLine() {
    // As other editors take their command line: the files stand alone, without the untitled
    // document of the start beside them, each with its caret on the line given.
    QFETCH(QStringList, files);
    QFETCH(QList<int>, lines);
    QFETCH(QString, typedFirst);
    QFETCH(QStringList, tabs);
    QFETCH(int, caretLine);
    writeBytes(dir.filePath("lines.txt"), "one\ntwo\nthree\nfour\nfive");
    writeBytes(dir.filePath("memo.txt"), "memo\n");
    MainFixture f;
    // An empty string types nothing, leaving the untitled document unchanged; that is the case in
    // which it gives way to the files. With "mine" typed it holds the user's text and must stay.
    f.type(typedFirst);
    QStringList paths;
    for (const QString& name : files) {
        paths << dir.filePath(name);
    }
    // The missing file raises a message inside OpenNamed, so its answer is queued before the call.
    if (files == QStringList{"missing.txt"}) {
        f.prompter.answers.enqueue(Prompter::Answer::Ok);
    }
    FileControl::OpenNamed(f.m(), paths, lines);
    QCOMPARE(f.tabCaptions(), tabs);
    QCOMPARE(f.registryFault(), QString());
    QCOMPARE(f.editor()->LineFromPosition(f.editor()->SelStart()), caretLine);
    // The row in which nothing opens has no loading message to expect, so panel 5 is checked only
    // where lines.txt was opened.
    if (tabs.contains("lines.txt")) {
        QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    }
}

void TestFileControl::cancellingADialogStaysInTheDocument_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << "OpenDocument";
    QTest::newRow("save as") << "NewWrite";
    QTest::newRow("save, untitled") << "Writing";
}

// The rows cover three commands that end in a file dialog. Writing gets there only because the
// document is untitled and so needs a name first.
void TestFileControl::cancellingADialogStaysInTheDocument() {
    // Three documents, the second one active: a dialog cancelled leaves it active, as it was.
    QFETCH(QString, command);
    MainFixture f;
    f.choose("NewPages");
    f.choose("NewPages");
    QTabBar* tabs = f.m().TabList;
    // Creating the documents left the third one active. The middle one is chosen so that a slip to
    // either the first or the last tab would show.
    tabs->setCurrentIndex(1);
    QCOMPARE(f.active()->Caption(), QString("新規(2)"));
    f.type("second");
    f.choose(qPrintable(command));  // no file given: the dialog is cancelled
    QCOMPARE(f.active()->Caption(), QString("新規(2)"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(f.editor()->Text(), QString("second"));
    QCOMPARE(f.panel(1), QString("新規(2)"));
    QCOMPARE(f.registryFault(), QString());
}

namespace {
// A drag entering the widget, moving over it and dropped there, as a file manager's: whether
// the drop was taken.
bool dragAndDrop(QWidget* target, QMimeData* data) {
    const QPoint at(20, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
}  // namespace

void TestFileControl::droppedFilesOpen_data() {
    QTest::addColumn<QString>("onto");  // "text", "locked text", "tabs"
    QTest::newRow("onto the text") << "text";
    QTest::newRow("onto a locked text") << "locked text";
    QTest::newRow("onto the tab strip") << "tabs";
}

void TestFileControl::droppedFilesOpen() {
    // Files dragged from a file manager open as documents, as 開く opens them; the text they
    // were dropped on is left as it was.
    QFETCH(QString, onto);
    // The two files differ in encoding, UTF-8 against Shift_JIS, so a drop has to go through the
    // same detection as the open dialog for the second text to come out right.
    writeBytes(dir.filePath("one.txt"), "first\n");
    writeBytes(dir.filePath("two.txt"), sjis(QStringLiteral("二つ目\n")));
    MainFixture f;
    f.type("mine");
    if (onto == "locked text") {
        f.choose("Locks");
    }
    // A scroll area receives its drags through its viewport, so that is the target for the text,
    // while the tab strip takes them itself.
    QWidget* target =
        onto == "tabs" ? static_cast<QWidget*>(f.m().TabList) : f.editor()->viewport();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(dir.filePath("one.txt")),
                   QUrl::fromLocalFile(dir.filePath("two.txt"))});
    // The addresses are offered as text too. If the editor took that text instead of the files, it
    // would land in the document, which the later comparison with "mine" would show.
    data->setText(data->urls()[0].toString() + "\n" + data->urls()[1].toString());
    QVERIFY(dragAndDrop(target, data));
    delete data;
    // Both files open from one drop, in the order of the addresses, and the last one ends up
    // active.
    QCOMPARE(f.tabCaptions(), (QStringList{"新規(1)", "one.txt", "two.txt"}));
    QCOMPARE(f.editor()->Text(), QStringLiteral("二つ目\r\n"));
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QCOMPARE(f.registryFault(), QString());
    f.m().TabList->setCurrentIndex(0);
    QCOMPARE(f.editor()->Text(), QString("mine"));
    // Text, or a page's address, dropped from another program goes into the text as before.
    if (onto == "locked text") {
        f.choose("Locks");
    }
    auto* page = new QMimeData;
    // An address that is not a local file names nothing to open, so the tab count stays at three
    // and the text goes into the document.
    page->setUrls({QUrl("https://example.com/")});
    page->setText("https://example.com/");
    QVERIFY(dragAndDrop(f.editor()->viewport(), page));
    delete page;
    QCOMPARE(f.tabCaptions().size(), 3);
    QVERIFY2(f.editor()->Text().contains("https://example.com/"), qPrintable(f.editor()->Text()));
}

// The cancelled open takes a Tab number all the same: the first document is Tab:1, the open uses
// up 2, and the next new document is Tab:3. The number in an untitled caption is counted
// separately, so that one is still 新規(2).
void TestFileControl::cancelledOpenUsesASerial() {
    MainFixture f;
    f.choose("OpenDocument");
    QCOMPARE(f.m().registry().count(), 1);
    // Panel 5 still shows the message from the start, so a cancelled open leaves no message of its
    // own.
    QCOMPARE(f.panel(5), QString("ドキュメントを新規作成しました。"));
    f.choose("NewPages");
    QCOMPARE(f.active()->Tag(), QString("Tab:3"));
    QCOMPARE(f.active()->Caption(), QString("新規(2)"));
    QCOMPARE(f.registryFault(), QString());
}

void TestFileControl::lineByLineEndsEveryLine() {
    const QString path = dir.filePath("setup.ini");
    // Three kinds of line in one file: one ended by CR LF, one by a lone CR, and a last one with
    // no ending. Reading line by line gives CR LF to all three, including the last.
    writeBytes(path, "[a]\r\nkey=1\rlast");
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->Text(), QString("[a]\r\nkey=1\r\nlast\r\n"));
    // The break added to the last line is part of reading, so it must not count as a change by the
    // user.
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // An empty file has no line to end, so no break is added and the text stays empty.
    const QString empty = dir.filePath("empty.ini");
    writeBytes(empty, "");
    f.prompter.files.enqueue(empty);
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->Text(), QString());
}

void TestFileControl::failedOpenLeavesNoHalfOpenDocument() {
    const QString path = dir.filePath("letter.doc");
    // The name asks for rich text but the content is not RTF, so the open fails after the file has
    // been found, not before.
    writeBytes(path, "Dear friend, this is not rich text.");
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    QCOMPARE(f.m().registry().count(), 1);
    QCOMPARE(f.active()->Caption(), QString("新規(1)"));
    QCOMPARE(f.registryFault(), QString());
    // The count of inner windows is checked besides the registry, since a document could be
    // dropped from the registry while its window stayed behind.
    QCOMPARE(f.m().frame()->subWindowList().size(), 1);
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY(f.prompter.asked.last().text.contains("letter.doc"));
    QCOMPARE(f.panel(5), QString("ドキュメントを新規作成しました。"));
    QCOMPARE(readBytes(path), QByteArray("Dear friend, this is not rich text."));
    // A missing file says so too, in Japanese, as do a missing folder and a folder.
    QDir(dir.path()).mkpath("folder.txt");
    // Each path is put under the shared folder. The first two are missing in different ways yet
    // give the same reason; the third exists and has a .txt name but is a folder.
    const struct {
        QString chosen;
        QString reason;
    } failures[] = {
        {"gone.txt", "ファイルまたはフォルダが見つかりません。"},
        {"nowhere/gone.txt", "ファイルまたはフォルダが見つかりません。"},
        {"folder.txt", "通常のファイルではありません"},
    };
    for (const auto& failure : failures) {
        f.prompter.files.enqueue(dir.filePath(failure.chosen));
        f.choose("OpenDocument");
        // Checked after each failure, so that one leaving a document behind is not hidden by the
        // next.
        QCOMPARE(f.m().registry().count(), 1);
        QVERIFY2(f.prompter.asked.last().text.contains(failure.reason),
                 qPrintable(f.prompter.asked.last().text));
    }
}

void TestFileControl::unchangedSaveIsByteIdentical() {
    const QString path = dir.filePath("sjis.txt");
    // 表 and ソ are 95 5C and 83 5C in Shift_JIS. Their second byte is the backslash of ASCII, so
    // code that looked at single bytes would damage them. The circled digit comes from the vendor
    // extensions, beyond the basic Japanese character set.
    const QByteArray original = sjis(QStringLiteral("表示ソース①\r\n～終わり\r\n"));
    writeBytes(path, original);
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->File().PlainFormat.codec, QByteArray("Shift_JIS"));
    f.clickTool("ToolWrite");
    // Compared as hex text, so a failure prints readable bytes.
    QCOMPARE(readBytes(path).toHex(' '), original.toHex(' '));
    // Saving over the file's own name beeps once; the save under a new name in the next test
    // expects none.
    QCOMPARE(f.prompter.beeps, 1);
    QCOMPARE(f.panel(5), QString("ドキュメントを上書き保存しました。"));
    // An edit is written in the same encoding and line ending.
    f.editor()->SetSelStart(0);
    // With nothing selected, SetSelText inserts at the caret, here before the first character.
    f.editor()->SetSelText(QStringLiteral("追加"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    f.choose("Writing");
    // The whole file is compared, so the untouched part must come out in the same bytes as before
    // along with the two new characters.
    QCOMPARE(readBytes(path), sjis(QStringLiteral("追加表示ソース①\r\n～終わり\r\n")));
    QCOMPARE(f.panel(2), QString("変更:なし"));
}

void TestFileControl::saveAsRenamesAndAddsTheExtension() {
    MainFixture f;
    f.type("new text");
    // Save on an untitled document asks for a name; cancel changes nothing.
    f.choose("Writing");
    QCOMPARE(f.prompter.asked.last().kind, QString("save"));
    QCOMPARE(f.prompter.asked.last().title, QString("名前を付けて保存"));
    QCOMPARE(f.prompter.asked.last().text, FileType::SaveFilter);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    // The name has no dot, so the extension comes from the filter shown. For an untitled document
    // that is entry 0, giving b.txt.
    f.prompter.files.enqueue(dir.filePath("b"));
    f.choose("NewWrite");
    QCOMPARE(readBytes(dir.filePath("b.txt")), QByteArray("new text"));
    QCOMPARE(f.active()->Caption(), QString("b.txt"));
    // The key stays while the caption changes, so whatever finds the document by its key still
    // does after a rename.
    QCOMPARE(f.active()->Tag(), QString("Tab:1"));
    // The new name has to reach the tab, the document list and the panel, each of which holds its
    // own copy of the caption.
    QCOMPARE(f.tabCaptions(), QStringList{"b.txt"});
    QCOMPARE(f.listRows(), QStringList{"b.txt"});
    QCOMPARE(f.panel(1), QString("b.txt"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(5), QString("ドキュメントを名前を付けて保存しました。"));
    QCOMPARE(f.prompter.beeps, 0);
    QCOMPARE(f.registryFault(), QString());
}

void TestFileControl::failedSaveKeepsTheFileAndTheChange() {
    // A folder of its own, so the listing at the end sees only what this save may have left
    // behind.
    const QString sub = dir.filePath("locked");
    QDir().mkpath(sub);
    const QString path = sub + "/kept.txt";
    writeBytes(path, "original\n");
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    f.type("changed ");
    // An immutable file cannot be replaced, even by root.
    if (QProcess::execute("chattr", {"+i", path}) != 0) {
        QSKIP("chattr +i is not supported on this file system");
    }
    f.choose("Writing");
    // Cleared before the first comparison: a QCOMPARE that fails leaves the function at once, and
    // a file still immutable could not be removed with the temporary folder.
    QProcess::execute("chattr", {"-i", path});
    QCOMPARE(readBytes(path), QByteArray("original\n"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.prompter.beeps, 0);
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QVERIFY(f.prompter.asked.last().text.contains("kept.txt"));
    // No other file may remain, so anything the save wrote beside the target has to be gone after
    // the failure.
    QCOMPARE(QDir(sub).entryList(QDir::Files), QStringList{"kept.txt"});
}

void TestFileControl::unencodableCharactersAreRefused() {
    const QString path = dir.filePath("cp932.txt");
    const QByteArray original = sjis(QStringLiteral("日本語\r\n"));
    writeBytes(path, original);
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    f.editor()->SetSelStart(0);
    // Hangul has no code in Shift_JIS, so the save cannot go through as it stands.
    f.editor()->SetSelText(QStringLiteral("한글"));
    f.choose("Writing");  // the choice of another encoding cancelled
    QCOMPARE(readBytes(path), original);
    QCOMPARE(f.prompter.asked.last().kind, QString("item"));
    QVERIFY(f.prompter.asked.last().text.contains(QStringLiteral("한글")));
    QCOMPARE(f.panel(2), QString("変更:あり"));

    // A large file is encoded in parts at once: every character that cannot be written is named
    // once, whichever part it is in, and the file stays as it was.
    const QString large = dir.filePath("cp932-large.txt");
    // Eight characters of two bytes plus CR LF make 18 bytes a line, 3.6 million in all, enough
    // for the save to be split.
    const QByteArray bytes = sjis(QStringLiteral("日本語の行です。\r\n").repeated(200000));
    writeBytes(large, bytes);
    f.prompter.files.enqueue(large);
    f.choose("OpenDocument");
    // The three positions are worked out before the loop starts. With 10 characters a line they
    // are 0, 1,000,000 and 2,000,000. Each insertion adds three UTF-16 units, two for the emoji
    // and one for the syllable, so the last one lands six units before the end, inside the last
    // line.
    for (const int at : {0, f.editor()->TextLength() / 2, f.editor()->TextLength()}) {
        f.editor()->SetSelStart(at);
        f.editor()->SetSelText(QStringLiteral("😀한"));
    }
    f.choose("Writing");
    QCOMPARE(readBytes(large), bytes);
    const QString said = f.prompter.asked.last().text;
    // Each character went in three times, in places far apart, yet may appear once in the message:
    // what the parts report has to be merged without duplicates.
    QVERIFY2(said.count(QStringLiteral("😀")) == 1 && said.count(QStringLiteral("한")) == 1,
             qPrintable(said));
}

void TestFileControl::unencodableCharactersOfferUnicode_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("expected");
    // One line ends in CR LF and the next in LF, so the expected bytes also show that a change of
    // encoding leaves the line endings alone.
    const QString text = QStringLiteral("한글𠮷日本語\r\n二行目\n");
    QTest::newRow("save, UTF-8") << "Writing"
                                 << "UTF-8" << text.toUtf8();
    QTest::newRow("save, UTF-8 with a BOM") << "Writing"
                                            << "UTF-8 (BOM 付き)"
                                            << "\xEF\xBB\xBF" + text.toUtf8();
    // The mark FF FE is put in front by hand and the text encoded after it, so the row fixes the
    // byte order of both.
    QTest::newRow("save, UTF-16 LE")
        << "Writing"
        << "UTF-16 LE (BOM 付き)" << QByteArray("\xFF\xFE") + encoded("UTF-16LE", text);
    QTest::newRow("save as, UTF-8") << "NewWrite"
                                    << "UTF-8" << text.toUtf8();
}

void TestFileControl::unencodableCharactersOfferUnicode() {
    // Characters a Shift_JIS file cannot hold: the warning names them and offers the encodings
    // that hold every character; the one taken writes the file, every line with its own ending.
    QFETCH(QString, command);
    QFETCH(QString, choice);
    QFETCH(QByteArray, expected);
    const QString path = dir.filePath("offer.txt");
    writeBytes(path, sjis(QStringLiteral("日本語\r\n二行目\n")));
    MainFixture f;
    f.open(path);
    f.editor()->SetSelStart(0);
    f.editor()->SetSelText(QStringLiteral("한글𠮷"));
    // Save as writes a copy and plain save writes the file itself; the checks that follow are the
    // same for both.
    const QString target = command == "NewWrite" ? dir.filePath("offer-copy.txt") : path;
    if (command == "NewWrite") {
        f.prompter.files.enqueue(target);
    }
    // File names and choices of encoding sit in separate queues, so for save as the name answers
    // the file dialog and this answers the question after it.
    f.prompter.items.enqueue(choice);
    f.choose(qPrintable(command));
    // A reference into the prompter's list of questions. It has to be used up before the next
    // command that may ask something, since a growing list can move its elements.
    const ScriptedPrompter::Asked& asked = f.prompter.asked.last();
    QCOMPARE(asked.kind, QString("item"));
    QCOMPARE(asked.title, QString("警告"));
    QVERIFY2(asked.text.contains(QStringLiteral("한글𠮷")) && asked.text.contains("Shift_JIS"),
             qPrintable(asked.text));
    QCOMPARE(asked.items.first(), QString("UTF-8"));
    QCOMPARE(readBytes(target).toHex(' '), expected.toHex(' '));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // Read back as it was written.
    f.open(target);
    // The editor holds CR LF for both lines again, whatever the file has, so the second line
    // differs here from the bytes compared above.
    QCOMPARE(f.editor()->Text(), QStringLiteral("한글𠮷日本語\r\n二行目\r\n"));
}

void TestFileControl::theChoiceOfAnEncodingByKeyboard() {
    // The real dialog of the choice: its list labelled for a screen reader by its text, the item
    // taken with Down and Enter; Escape cancels.
    QtPrompter prompter;
    const QStringList items{"UTF-8", "UTF-8 (BOM 付き)"};
    QString name;
    // chooseItem does not return while the dialog is open. The timer is set first so that the
    // lambda runs in the dialog's event loop and can press the keys.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* list = dialog->findChild<QComboBox*>();
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        // On Linux a list's name is its label's (Qt gives its current item for the name).
        for (const auto& [label, relation] :
             QAccessible::queryAccessibleInterface(list)->relations(QAccessible::Label)) {
            name += label->text(QAccessible::Name);
        }
        // The list starts at item 0, so one Down moves to item 1, and Return takes it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    int chosen = 0;
    QVERIFY(prompter.chooseItem(nullptr, "どれにしますか", "警告", items, &chosen));
    QCOMPARE(chosen, 1);
    QVERIFY2(name.contains("どれにしますか"), qPrintable(name));
    // A second timer for a second dialog: here Escape has to make chooseItem return false.
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QVERIFY(!prompter.chooseItem(nullptr, "どれにしますか", "警告", items, &chosen));
}

void TestFileControl::linesAreNumberedInPagesAndScripts() {
    // Opened, a page or a script shows its line numbers and plain text does not; 表示 > 行番号
    // turns them on and off for the active document, and its check mark follows the document.
    MainFixture f;
    const QString page = dir.filePath("page.html");
    const QString notes = dir.filePath("notes.txt");
    writeBytes(page, "<p>\n<b>x</b>\n</p>\n");
    writeBytes(notes, "one\ntwo\n");
    // Asks the editor of the active document each time it is called, so the same lambda follows
    // the switch from the page to the notes. Hidden means that the editor has no gutter at all,
    // not one made invisible.
    const auto shown = [&] { return f.editor()->findChild<LineNumberGutter*>() != nullptr; };
    f.open(page);
    QVERIFY(shown());
    QVERIFY(f.checked("LineNumbers"));
    f.open(notes);
    QVERIFY(!shown());
    QVERIFY(!f.checked("LineNumbers"));
    // The notes start without numbers, so the first choice turns them on and the second turns them
    // off again.
    f.choose("LineNumbers");
    QVERIFY(shown());
    QVERIFY(f.checked("LineNumbers"));
    QCOMPARE(f.panel(5), QString("行番号を表示しました。"));
    f.choose("LineNumbers");
    QVERIFY(!shown());
    QCOMPARE(f.panel(5), QString("行番号を非表示にしました。"));
}

void TestFileControl::documentsAreColouredByTheirLanguage() {
    // The language by the file's type, or by its first line where its name has none; a save
    // under another type takes that type's; 表示 > 色分け and 表示 > 空白文字 switch the active
    // document's colours and marks, their check marks following the document.
    MainFixture f;
    const QString page = dir.filePath("page.php");
    // The notes begin with a PHP tag but are named .txt. The type in the name wins, so the
    // expected language is None; the first line counts only for a name without a type, as with the
    // Perl script.
    const QString notes = dir.filePath("notes.txt");
    const QString script = dir.filePath("tool");
    writeBytes(page, "<p><?php echo 1; ?></p>\n");
    writeBytes(notes, "<?php echo 1;\n");
    writeBytes(script, "#!/usr/bin/perl\nprint 1;\n");
    f.open(page);
    QCOMPARE(f.editor()->Language(), syntax::Language::Php);
    QVERIFY(f.checked("SyntaxColours"));
    f.open(notes);
    QCOMPARE(f.editor()->Language(), syntax::Language::None);
    f.open(script);
    QCOMPARE(f.editor()->Language(), syntax::Language::Perl);
    // Turning the colours off leaves the language as it is; only the display changes.
    f.choose("SyntaxColours");
    QVERIFY(!f.editor()->Colours());
    QVERIFY(!f.checked("SyntaxColours"));
    QCOMPARE(f.panel(5), QString("色分けを非表示にしました。"));
    f.choose("Blanks");
    QVERIFY(f.editor()->BlanksShown());
    QCOMPARE(f.panel(5), QString("空白文字を表示しました。"));
    // Another document: its own switches.
    f.choose("NewPages");
    // The switches set on the script must not carry over: a new document starts with colours on
    // and blanks off.
    QVERIFY(f.checked("SyntaxColours"));
    QVERIFY(!f.checked("Blanks"));
    f.prompter.files.enqueue(dir.filePath("saved.js"));
    f.choose("NewWrite");
    // The document was untitled until this save, so its language comes from the new name alone.
    QCOMPARE(f.editor()->Language(), syntax::Language::JavaScript);
}

void TestFileControl::theFileFormatIsShownAndChosen() {
    // Beside the panels, the active document's encoding and line endings; its menu chooses what
    // the next save writes.
    MainFixture f;
    auto* button = f.m().findChild<FileFormatButton*>("FileFormat");
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QString("エンコーディングと改行コード"));
    QCOMPARE(button->text(), QString("UTF-8 · LF"));  // a new document's
    const QString path = dir.filePath("mixed-endings.txt");
    // CR LF, LF, CR LF: no single ending fits, which the button shows as mixed.
    writeBytes(path, sjis(QStringLiteral("一\r\n二\n三\r\n")));
    f.open(path);
    QCOMPARE(button->text(), QString("Shift_JIS · 改行混在"));
    QMenu* menu = button->choices();
    // Emits aboutToShow before looking, because the menu brings its items up to date at that
    // moment; without it the check marks would be those of an earlier state. The action is looked
    // up afresh on each call.
    const auto action = [&](const QString& text) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QAction*>(nullptr);
    };
    QVERIFY(action("行ごとに読んだまま")->isChecked());
    QVERIFY(action("Shift_JIS")->isChecked());
    // Sets only what the next save will write; the file changes with Writing further down.
    action("UTF-8")->trigger();
    QCOMPARE(f.panel(5), QString("保存するエンコーディングを UTF-8 にしました。"));
    QCOMPARE(button->text(), QString("UTF-8 · 改行混在"));
    f.choose("Writing");
    // Only the encoding was chosen, so each line keeps its own ending: CR LF, LF, CR LF.
    QCOMPARE(readBytes(path), QStringLiteral("一\r\n二\n三\r\n").toUtf8());
    action("LF (Linux, macOS)")->trigger();
    QCOMPARE(button->text(), QString("UTF-8 · LF"));
    // With one ending chosen for the whole document, keeping the endings as read is no longer
    // offered.
    QVERIFY(!action("行ごとに読んだまま")->isEnabled());
    QVERIFY(action("LF (Linux, macOS)")->isChecked());
    f.choose("Writing");
    QCOMPARE(readBytes(path), QStringLiteral("一\n二\n三\n").toUtf8());
    // Another document: the button follows the active one.
    f.m().TabList->setCurrentIndex(0);
    QCOMPARE(button->text(), QString("UTF-8 · LF"));
    const QString rich = dir.filePath("formatted.rtf");
    // Rich text has neither an encoding nor line endings to choose, so the button names the format
    // and is disabled.
    writeBytes(rich, "{\\rtf1\\ansi plain\\par}");
    f.open(rich);
    QCOMPARE(button->text(), QString("RTF"));
    QVERIFY(!button->isEnabled());
    // Back to the plain text at index 1: the button has to be right again after having shown the
    // rich document.
    f.m().TabList->setCurrentIndex(1);
    QCOMPARE(button->text(), QString("UTF-8 · LF"));
    // Ctrl+Shift+E opens the choice from the keyboard.
    bool opened = false;
    // Set before the key is pressed, so it fires with the menu open. Closing the menu lets the
    // test go on whether or not the key press waits for it.
    QTimer::singleShot(100, [&] {
        opened = QApplication::activePopupWidget() == menu;
        menu->close();
    });
    QTest::keyClick(f.editor(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(opened);
}

void TestFileControl::reopenInAnotherEncoding() {
    // UTF-16 without a byte order mark and without a zero byte (no ASCII in it), which the
    // detection takes for ASCII: read again as UTF-16 LE from the button's menu, the text is
    // right, and an unchanged save gives back every byte.
    const QString path = dir.filePath("utf16-no-bom.txt");
    // The five kana give the bytes 42 30 44 30 46 30 48 30 4A 30. All are below 80 and none is
    // zero, so read as ASCII they say "B0D0F0H0J0".
    const QByteArray bytes = encoded("UTF-16LE", QStringLiteral("あいうえお"));
    writeBytes(path, bytes);
    MainFixture f;
    f.open(path);
    QVERIFY(f.editor()->Text() != QStringLiteral("あいうえお"));
    auto* button = f.m().findChild<FileFormatButton*>("FileFormat");
    QAction* reopen = button->choices()->findChild<QAction*>("Reopen:UTF-16LE");
    QVERIFY(reopen);
    // With unsaved changes, the discard question comes first; No keeps them.
    f.type("x");
    // Clears what was asked while opening, so that asked[0] below is the question about the
    // unsaved change.
    f.prompter.reset();
    emit button->choices()->aboutToShow();
    // No answer is queued here, and that has to count as No: the typed x is still at the start of
    // the text.
    reopen->trigger();
    QCOMPARE(f.prompter.asked[0].title, QString("確認"));
    QVERIFY(f.editor()->Text().startsWith('x'));
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    reopen->trigger();
    QCOMPARE(f.editor()->Text(), QStringLiteral("あいうえお"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(5), QString("ドキュメントを UTF-16LE として読み込み直しました。"));
    QCOMPARE(button->text(), QString("UTF-16LE · LF"));
    f.choose("Writing");
    // Neither a byte order mark nor a line break is added: the ten bytes come back as they were.
    QCOMPARE(readBytes(path).toHex(' '), bytes.toHex(' '));
    // An untitled document has no file to read again.
    f.choose("NewPages");
    emit button->choices()->aboutToShow();
    QVERIFY(!reopen->isEnabled());
}

void TestFileControl::recentFiles() {
    // ファイル > 最近使ったファイル: the files opened or saved, newest first, ten at most, kept
    // for the next run; a file gone since is said so and taken off; the list can be cleared.
    RecentFiles(RecentFiles::defaultPath()).clear();
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << dir.filePath(QStringLiteral("recent-%1.txt").arg(i));
        writeBytes(paths.last(), QByteArray::number(i) + "\n");
    }
    // Returns the texts of the menu as a user would see them. The list is filled in on
    // aboutToShow, and separators are left out, so the size is the number of files plus one for
    // the clearing item.
    const auto entries = [](MainFixture& f) {
        QMenu* menu = f.m().menu("RecentFiles");
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        return texts;
    };
    {
        MainFixture f;
        // An empty list shows a line saying so, besides the item that clears it.
        QCOMPARE(entries(f), (QStringList{"(なし)", "一覧を消去(&C)"}));
        f.open(paths[0]);
        f.open(paths[1]);
        f.prompter.files.enqueue(paths[2]);
        f.choose("NewWrite");  // saved as: the name it was saved as comes first
        const QString folder = QDir::toNativeSeparators(dir.path());
        QCOMPARE(entries(f).mid(0, 3), (QStringList{"&1 recent-2.txt (" + folder + ")",
                                                    "&2 recent-1.txt (" + folder + ")",
                                                    "&3 recent-0.txt (" + folder + ")"}));
        // Recent3 is recent-0.txt, the oldest of the three. Opening it from the list moves it to
        // the top instead of adding it a second time.
        f.m().menu("RecentFiles")->findChild<QAction*>("Recent3")->trigger();
        QCOMPARE(f.active()->Caption(), QString("recent-0.txt"));
        QCOMPARE(entries(f).first(), "&1 recent-0.txt (" + folder + ")");
    }
    {
        // The next run lists them; ten at most.
        MainFixture f;
        // The first window is gone by now, so the three files can only have come from storage; the
        // other entry is the clearing item.
        QCOMPARE(entries(f).size(), 3 + 1);
        for (const QString& path : paths) {
            f.open(path);
        }
        const QStringList listed = entries(f);
        // Twelve were opened, 0 to 11, and ten are kept, newest first. Index 0 is recent-11 and
        // index 9 is recent-2; the two oldest have dropped off. The tenth entry takes 0 as its
        // access key.
        QCOMPARE(listed.size(), RecentFiles::kCount + 1);
        QVERIFY(listed.first().contains("recent-11.txt"));
        QVERIFY(listed[9].startsWith("&0 recent-2.txt"));
        // Gone since: said so, and taken off.
        QVERIFY(QFile::remove(paths[11]));
        f.prompter.reset();
        // Recent1 is the file just deleted. Choosing it asks one thing, the message that it was
        // not found, and takes the entry off the list.
        f.m().menu("RecentFiles")->findChild<QAction*>("Recent1")->trigger();
        QCOMPARE(f.prompter.asked.size(), 1);
        QVERIFY(f.prompter.asked[0].text.contains("見つかりません"));
        QVERIFY(!entries(f).first().contains("recent-11.txt"));
        f.m().menu("RecentFiles")->findChild<QAction*>("ClearRecentFiles")->trigger();
        QCOMPARE(entries(f), (QStringList{"(なし)", "一覧を消去(&C)"}));
        QCOMPARE(f.panel(5), QString("最近使ったファイルの一覧を消去しました。"));
    }
    // The list names the user's files: the user's alone.
    const QFileInfo kept(RecentFiles::defaultPath());
    // In QFileDevice's permission bits 0x0077 covers reading, writing and running for the group
    // and for others. None of them may be set, on the file or on its folder.
    QCOMPARE(kept.permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(kept.absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
}

void TestFileControl::mailTextInIso2022Jp() {
    // Mail text in ISO-2022-JP opens as Japanese, saves back byte for byte and with an edit in
    // the same encoding; a character it cannot hold is named, as in the other encodings.
    const QString path = dir.filePath("mail.txt");
    const QByteArray bytes = encoded("ISO-2022-JP", QStringLiteral("件名: ご案内\n本文です。\n"));
    writeBytes(path, bytes);
    MainFixture f;
    f.open(path);
    QCOMPARE(f.editor()->Text(), QStringLiteral("件名: ご案内\r\n本文です。\r\n"));
    QCOMPARE(f.m().findChild<FileFormatButton*>("FileFormat")->text(),
             QString("ISO-2022-JP (JIS) · LF"));
    f.choose("Writing");
    // ISO-2022-JP switches character sets by escape sequences, so the same text can be written in
    // more than one way; the comparison holds the save to the bytes that were read.
    QCOMPARE(readBytes(path), bytes);
    f.editor()->SetSelStart(f.editor()->TextLength());
    f.editor()->SetSelText(QStringLiteral("追記"));
    f.choose("Writing");
    // The text ends in ASCII, as mail must (Qt's own encoder leaves it in the Japanese set).
    QCOMPARE(readBytes(path),
             encoded("ISO-2022-JP", QStringLiteral("件名: ご案内\n本文です。\n追記")) + "\x1b(B");
    // An emoji has no code in this set, so the save stops with a question naming it.
    f.editor()->SetSelText(QStringLiteral("😀"));
    f.choose("Writing");  // the choice of another encoding cancelled
    QVERIFY2(f.prompter.asked.last().text.contains(QStringLiteral("😀")),
             qPrintable(f.prompter.asked.last().text));
}

void TestFileControl::aPageIsReadInTheEncodingItDeclares_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    // Half-width kana in EUC-JP read by their statistics alone as Shift_JIS.
    const QString kana = QStringLiteral("ｻﾝﾌﾟﾙ");
    const auto page = [](const char* charset, const QByteArray& body) {
        return QByteArray("<html><head><meta charset=\"") + charset + "\"></head><body>" + body +
               "</body></html>\n";
    };
    const QByteArray euc = page("EUC-JP", encoded("EUC-JP", kana));
    // The page is built with %1 in its body and the kana put in afterwards as Unicode; only ASCII
    // goes through fromLatin1.
    const QString eucText = QString::fromLatin1(page("EUC-JP", "%1")).arg(kana);
    QTest::newRow("a page, by its meta")
        << "sample.html" << euc << QByteArray("EUC-JP") << QString(eucText).replace("\n", "\r\n");
    // The same bytes under a .txt name: the declaration counts only in a page, so the detection
    // decides. The text is left empty because only the encoding is checked in this row.
    QTest::newRow("not a page: by the statistics")
        << "sample.txt" << euc << QByteArray("Shift_JIS") << QString();
    // The mark says UTF-8 and the page declares EUC-JP; the mark has to win.
    QTest::newRow("a byte order mark goes first")
        << "bom.html"
        << "\xEF\xBB\xBF" + page("EUC-JP", kana.toUtf8()) << QByteArray("UTF-8")
        << QString::fromUtf8(page("EUC-JP", kana.toUtf8())).replace("\n", "\r\n");
    // The body is UTF-8 although the page declares Shift_JIS. The bytes do not hold as what is
    // declared, so the declaration is dropped and the detection decides.
    QTest::newRow("a meta that does not hold: by the statistics")
        << "wrong.html" << page("Shift_JIS", QStringLiteral("日本語のページ").toUtf8())
        << QByteArray("UTF-8")
        << QString::fromUtf8(page("Shift_JIS", QStringLiteral("日本語のページ").toUtf8()))
               .replace("\n", "\r\n");
}

void TestFileControl::aPageIsReadInTheEncodingItDeclares() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    MainFixture f;
    f.open(path);
    QCOMPARE(f.editor()->File().PlainFormat.codec, codec);
    if (!text.isEmpty()) {
        QCOMPARE(f.editor()->Text(), text);
    }
    // Saving unchanged has to return the same bytes in each row, also in the one where the text
    // was read in another encoding than it was written in.
    f.choose("Writing");
    QCOMPARE(readBytes(path), bytes);
}

void TestFileControl::openInAChosenEncoding() {
    // The open dialog offers 自動判別 (the default) and the encodings the editor reads; the one
    // chosen reads the file, and the document saves in it.
    const QString path = dir.filePath("chosen.txt");
    const QByteArray bytes = encoded("UTF-16BE", QStringLiteral("あいうえお"));
    writeBytes(path, bytes);
    MainFixture f;
    f.prompter.files.enqueue(path);
    // The number is a place in the list offered, counted from 0 with the detection first: 1 is
    // UTF-8, 2 UTF-16LE, 3 UTF-16BE.
    f.prompter.encodings.enqueue(3);  // UTF-16BE
    f.choose("OpenDocument");
    const QStringList offered = f.prompter.asked.last().items;
    QCOMPARE(offered.mid(0, 4), (QStringList{"自動判別", "UTF-8", "UTF-16LE", "UTF-16BE"}));
    QCOMPARE(f.editor()->Text(), QStringLiteral("あいうえお"));
    f.choose("Writing");
    QCOMPARE(readBytes(path), bytes);
    // The real dialog: the choice below the file type, labelled, its default the detection.
    QtPrompter prompter;
    // Filter entry 0, the file already named, the encodings just recorded, and 0 for the
    // detection. The dialog writes its results back into this object.
    Prompter::FileRequest request{"開く", FileType::OpenFilter, 0, path, offered, 0};
    int shown = -1;
    QString label;
    // Runs inside openFile, which waits until the dialog closes. What the lambda finds is kept in
    // shown and label and compared afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* choice = dialog->findChild<QComboBox*>("Encoding");
        QVERIFY(choice);
        shown = choice->currentIndex();
        for (const auto& [other, relation] :
             QAccessible::queryAccessibleInterface(choice)->relations(QAccessible::Label)) {
            label += other->text(QAccessible::Name);
        }
        choice->setCurrentIndex(4);
        // Called by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QVERIFY(prompter.openFile(nullptr, request));
    QCOMPARE(shown, 0);
    QVERIFY2(label.contains("エンコーディング"), qPrintable(label));
    QCOMPARE(request.encoding, 4);
}

void TestFileControl::damagedFileIsReportedAndKept() {
    const QString path = dir.filePath("damaged.txt");
    const QByteArray original =
        QStringLiteral("前半").toUtf8() + "\xff\xfe" + QStringLiteral("後半\n").toUtf8();
    writeBytes(path, original);
    MainFixture f;
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    // The damage is reported, yet the document opens, unlike the file that is not rich text.
    QCOMPARE(f.active()->Caption(), QString("damaged.txt"));
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // After the box the keys go to the text again.
    QCOMPARE(f.m().focusWidget(), f.editor());
    f.choose("Writing");
    // The two bytes that could not be read must come back exactly, so the document has to remember
    // them and not just show a replacement.
    QCOMPARE(readBytes(path).toHex(' '), original.toHex(' '));
}

void TestFileControl::richTextByTheFileName() {
    // The escapes 91 BE and 8E 9A are 太 and 字 in the code page the header names, and both are in
    // the bold group.
    const QByteArray rich =
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Gothic;}}"
        "\\f0 plain {\\b \\'91\\'be\\'8e\\'9a}\\par}";
    writeBytes(dir.filePath("memo.rtf"), rich);
    writeBytes(dir.filePath("memo.RTF"), rich);
    MainFixture f;
    f.prompter.files.enqueue(dir.filePath("memo.rtf"));
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->Text(), QStringLiteral("plain 太字"));
    // "plain " takes positions 0 to 5 and 太 is 6, so 7 selects 字, a character well inside the bold
    // part.
    f.editor()->SetSelStart(7);
    f.editor()->SetSelLength(1);
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(true));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // Saved as rich text; save as notes.doc writes rich text too.
    f.choose("Writing");
    QVERIFY(readBytes(dir.filePath("memo.rtf")).startsWith("{\\rtf1"));
    // The document came from an .rtf file; .doc is the other name in these tests that makes a save
    // write rich text.
    f.prompter.files.enqueue(dir.filePath("notes.doc"));
    f.choose("NewWrite");
    QVERIFY(readBytes(dir.filePath("notes.doc")).startsWith("{\\rtf1"));
    f.prompter.files.enqueue(dir.filePath("notes.doc"));
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->Text(), QStringLiteral("plain 太字"));
    // Upper-case RTF is not rich text: the source shows, and is saved back as it was.
    f.prompter.files.enqueue(dir.filePath("memo.RTF"));
    f.choose("OpenDocument");
    QCOMPARE(f.editor()->Text(), QString::fromLatin1(rich));
    f.choose("Writing");
    QCOMPARE(readBytes(dir.filePath("memo.RTF")), rich);
}

void TestFileControl::largeLineByLineFileInChunks() {
    const QString path = dir.filePath("big.ini");
    const QByteArray line = QStringLiteral("キー=値 value\r").toUtf8();
    // Ten characters and a lone CR, which becomes CR LF: 12 characters a line, 3,000,000 in the
    // editor.
    writeBytes(path, line.repeated(250000));  // 3 M characters with their breaks
    MainFixture f;
    QStringList progress;
    QTimer watch;
    // The timer can fire only when the open lets events through, so what it collects shows what a
    // user would see in panel 5 meanwhile. A text is added only when it differs from the last one.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress.isEmpty() || progress.last() != f.panel(5)) {
            progress << f.panel(5);
        }
    });
    watch.start(0);
    f.prompter.files.enqueue(path);
    f.choose("OpenDocument");
    watch.stop();
    QCOMPARE(f.editor()->TextLength(), 250000 * 12);
    QVERIFY(f.editor()->Text().startsWith(QStringLiteral("キー=値 value\r\nキー")));
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // At least two different percentages must have been seen; a load in one go would show none.
    QVERIFY2(progress.filter("%").size() >= 2, qPrintable(progress.join(" | ")));
}

namespace {
// The prompter records dialogs and choices as well as messages, so the kind is filtered here.
QStringList messages(const ScriptedPrompter& prompter) {
    QStringList texts;
    for (const auto& asked : prompter.asked) {
        if (asked.kind == "message") {
            texts << asked.text;
        }
    }
    return texts;
}
}  // namespace

void TestFileControl::largeFileShowsWhileItGoesIn() {
    const QString path = dir.filePath("big.txt");
    // 18 characters and LF make 19 a line in the file. The editor holds CR LF, so there it is 20 a
    // line, or 4,000,000.
    const QByteArray line = QStringLiteral("大きなファイルの一行です。 line\n").toUtf8();
    writeBytes(path, line.repeated(200000));  // 3.8 M characters
    MainFixture f;
    f.type("unsaved");
    TextForm* typed = f.active();
    // What the user meets while the rest goes in, seen from the first piece on.
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TextForm* form = f.m().registry().document("Tab:2");
        // Does its work once, at the first moment the document exists and is still loading; before
        // and after that it returns at once.
        if (seen || !form || !form->TextErea->Loading()) {
            return;
        }
        // Set before the steps below, because they send keys and run commands; if the timer fired
        // again meanwhile, the checks would start a second time within themselves.
        seen = true;
        RichTextControl* control = form->TextErea;
        QCOMPARE(f.active(), form);
        QVERIFY(control->isVisible());
        QVERIFY(control->LineFromPosition(control->TextLength()) > 1000);
        // The control is locked while it loads, which keeps the key press below out of the text;
        // the lock has to be gone at the end.
        QVERIFY(control->Locked());
        QCOMPARE(f.panel(2), QString("変更:なし"));
        QVERIFY(f.panel(5).startsWith("ドキュメントを読み込んでいます…"));
        // Keys do not reach it, and the commands that act on its text wait.
        const int length = control->TextLength();
        QTest::keyClicks(control, "x");
        QCOMPARE(control->TextLength(), length);
        for (const char* command : {"Writing", "NewWrite", "PrintOut", "Clears", "Puts"}) {
            // A command that is disabled cannot be chosen, so it makes no beep and is passed over.
            if (!f.enabled(command)) {
                continue;  // not offered at all
            }
            const int beeps = f.prompter.beeps;
            f.choose(command);
            // One beep and a message in panel 5 instead of a box, so the refusal does not stop the
            // loading.
            QCOMPARE(f.prompter.beeps, beeps + 1);
            QCOMPARE(f.panel(5), QString("ドキュメントを読み込んでいます。読み込みが終わってから、"
                                         "もう一度実行してください。"));
        }
        QVERIFY(messages(f.prompter).isEmpty());
        // Another document may be worked on meanwhile.
        typed->mdiArea()->setActiveSubWindow(typed);
        QTest::keyClicks(typed->TextErea, "!");
        QCOMPARE(typed->TextErea->Text(), QString("unsaved!"));
        // The large document is made active again, since the checks after the open ask the active
        // editor and its panels.
        form->mdiArea()->setActiveSubWindow(form);
    });
    watch.start(0);
    f.open(path);
    watch.stop();
    // The checks in the lambda ran only if the load let the timer fire in time; without this line
    // the test would pass having looked at nothing.
    QVERIFY(seen);
    QCOMPARE(f.editor()->TextLength(), 200000 * 20);
    QVERIFY(!f.editor()->Locked());
    QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // 200,000 line breaks leave an empty last line after them, which is counted too.
    QCOMPARE(f.panel(3), QString("総行数:200001/現行数:1"));
    f.type("y");
    QCOMPARE(f.panel(2), QString("変更:あり"));
    // The command named Redo takes the typed y out again: the length and the unchanged state are
    // back.
    f.choose("Redo");
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.editor()->TextLength(), 200000 * 20);

    // Closed while it is being read: nothing to ask (nothing was changed), the open ends, and
    // panel 5 says so.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&f] {
        // The third document exists only while it loads, so it is looked up on each tick and
        // closed as soon as it is found loading. The open below is still running then and has to
        // cope with its document going away.
        if (TextForm* loading = f.m().registry().document("Tab:3");
            loading && loading->TextErea->Loading()) {
            loading->close();
        }
    });
    closer.start(0);
    f.open(path);
    closer.stop();
    // The two that remain are the untitled document and the large file opened first.
    QCOMPARE(f.m().registry().count(), 2);
    QCOMPARE(f.registryFault(), QString());
    QVERIFY(messages(f.prompter).isEmpty());
    QCOMPARE(f.panel(5), QString("ドキュメントの読み込みを中止しました。"));
}

void TestFileControl::dotlessFilesArePlainText() {
    // The endings are LF, CR LF, LF and none. Plain text gets no break at the end, unlike a file
    // read line by line, and the save puts back the ending of each line.
    const QByteArray bytes = "all:\n\tcc -o app main.c\r\n\n# 終わり";
    for (const char* name : {"Makefile", "README", "LICENSE"}) {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        MainFixture f;
        f.open(path);
        QCOMPARE(f.active()->Caption(), QString::fromLatin1(name));
        QCOMPARE(f.editor()->Text(), QStringLiteral("all:\r\n\tcc -o app main.c\r\n\r\n# 終わり"));
        QCOMPARE(f.panel(5), QString("ドキュメントを読み込みました。"));
        f.choose("Writing");
        QCOMPARE(readBytes(path), bytes);
        f.editor()->SetSelStart(f.editor()->TextLength());
        f.type("!");
        f.choose("Writing");
        // After an edit at the end the other lines must still keep their own endings.
        QCOMPARE(readBytes(path), bytes + "!");
        QCOMPARE(f.panel(2), QString("変更:なし"));
    }
}

void TestFileControl::saveAsStartsFromItsOwnFilter_data() {
    QTest::addColumn<QString>("opened");     // the document's file; "" for an untitled one
    QTest::addColumn<QString>("savedName");  // typed in the save dialog, without a dot
    // The filter entry the save dialog starts with, counted from 0. The extension follows from it:
    // 0 gives .txt, 1 gives .rtf and 8 gives .log.
    QTest::addColumn<int>("shownWith");
    QTest::addColumn<QString>("written");
    QTest::newRow("untitled") << ""
                              << "notes" << 0 << "notes.txt";
    // Opened through the entry for all files, which has no extension of its own, so the filter has
    // to come from the document's name and not from the entry last used.
    QTest::newRow("opened with all files chosen") << "old.log"
                                                  << "notes" << 8 << "notes.log";
    QTest::newRow("rich text") << "letter.rtf"
                               << "copy" << 1 << "copy.rtf";
    // Without a type in the name there is no entry to match, so the dialog falls back to the
    // first, as for an untitled document.
    QTest::newRow("no type of its own") << "README"
                                        << "notes" << 0 << "notes.txt";
}

void TestFileControl::saveAsStartsFromItsOwnFilter() {
    QFETCH(QString, opened);
    QFETCH(QString, savedName);
    QFETCH(int, shownWith);
    QFETCH(QString, written);
    MainFixture f;
    if (!opened.isEmpty()) {
        const QString path = dir.filePath(opened);
        writeBytes(path, opened.endsWith(".rtf") ? "{\\rtf1 text\\par}" : "text");
        // Chosen through the open dialog's last entry, "すべてのファイル(*.*)".
        f.prompter.filters.enqueue(10);
        f.open(path);
    } else {
        f.type("text");
    }
    // The name is given without a dot, so the file found on disk shows which extension was added.
    f.prompter.files.enqueue(dir.filePath(savedName));
    f.choose("NewWrite");
    QCOMPARE(f.prompter.asked.last().kind, QString("save"));
    QCOMPARE(f.prompter.asked.last().filterIndex, shownWith);
    QVERIFY(QFile::exists(dir.filePath(written)));
    QCOMPARE(f.active()->Caption(), written);
}

void TestFileControl::dialogShowsEachFilterOnceAndAllFiles() {
    writeBytes(dir.filePath("Makefile"), "all:\n");
    writeBytes(dir.filePath("a.txt"), "a");
    QFileDialog dialog;
    // With a native dialog the combo box and the list looked up below would not exist as Qt
    // widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Starts at entry 10, all files, which the current index further down has to confirm.
    setUpFileDialog(dialog, {"開く", FileType::OpenFilter, 10, QString()}, false);
    dialog.setDirectory(dir.path());
    const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) {
        shown << types->itemText(i);
    }
    // Eleven entries, each shown once: the one for all supported documents at 0, the single types,
    // and all files at 10.
    QCOMPARE(shown.size(), 11);
    QCOMPARE(shown.value(1), QString("テキストドキュメント(*.txt)"));
    QCOMPARE(shown.value(10), QString("すべてのファイル(*.*)"));
    QCOMPARE(shown.value(0), QString("対応ドキュメント"));
    QCOMPARE(types->currentIndex(), 10);
    // Every file, also one without a dot, is listed and can be chosen.
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QModelIndex folder = model->index(dir.path());
    // The model reads the folder in the background, so the rows appear some time after
    // setDirectory.
    QTRY_VERIFY(model->rowCount(folder) >= 2);
    const QModelIndex makefile = model->index(dir.filePath("Makefile"));
    QVERIFY(makefile.isValid());
    QVERIFY(model->flags(makefile) & Qt::ItemIsEnabled);
    auto* proxy = dialog.findChild<QAbstractItemView*>("listView");
    QVERIFY(proxy);
    QStringList listed;
    // Reads the rows through the view's own model and root, so only what the dialog lists is
    // counted, after its filter has been applied.
    for (int row = 0; row < proxy->model()->rowCount(proxy->rootIndex()); ++row) {
        listed << proxy->model()->index(row, 0, proxy->rootIndex()).data().toString();
    }
    QVERIFY2(listed.contains("Makefile"), qPrintable(listed.join(", ")));
}

// Four ways in which an open ends without a document. In all four the active document must look as
// it did before.
void TestFileControl::unopenedDocumentLeavesTheActiveState_data() {
    QTest::addColumn<QString>("chosen");  // "" cancels the dialog
    QTest::newRow("cancelled") << QString();
    QTest::newRow("not rich text") << "letter.doc";
    QTest::newRow("missing") << "gone.txt";
    QTest::newRow("a folder") << "folder.txt";
}

void TestFileControl::unopenedDocumentLeavesTheActiveState() {
    QFETCH(QString, chosen);
    writeBytes(dir.filePath("letter.doc"), "Dear friend, this is not rich text.");
    QDir(dir.path()).mkpath("folder.txt");
    MainFixture f;
    // Two lines with the caret on the second, changed and unsaved: a state that differs from that
    // of a fresh document, so a reset would show.
    f.type("ab");
    f.key(Qt::Key_Return);
    f.type("c");
    // Puts three panels and the state of eight commands into one list, "+" for enabled and "-" for
    // disabled, so that one comparison covers them and a failure names the entry that differs.
    const auto state = [&f] {
        QStringList seen{f.panel(1), f.panel(2), f.panel(3)};
        for (const char* command : {"Copys", "Kills", "Clears", "AllSelected", "Searching",
                                    "ToolWrite", "ToolCopy", "ToolSarch"}) {
            seen << QString::fromLatin1(command) + (f.enabled(command) ? "+" : "-");
        }
        return seen;
    };
    const QStringList before = state();
    // Checks the starting state itself, since two equal but wrong snapshots would also compare as
    // equal.
    QCOMPARE(before.mid(0, 3), QStringList({"新規(1)", "変更:あり", "総行数:2/現行数:2"}));
    // The row without a name queues nothing, and the dialog counts as cancelled.
    if (!chosen.isEmpty()) {
        f.prompter.files.enqueue(dir.filePath(chosen));
    }
    f.choose("OpenDocument");
    QCOMPARE(f.m().registry().count(), 1);
    QCOMPARE(state(), before);
    QCOMPARE(f.active()->TextChange.value(), QString("あり"));
}

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file;
// without it the test class would have no meta-object code to link.
ZEPHALT_TEST_MAIN(TestFileControl)
#include "tst_filecontrol.moc"
