/*
 * Drives the main window through its menus, tabs, keys and prompts to pin down how documents are
 * created, switched, counted, marked as changed and closed. A test builds its own MainFixture,
 * acts on it with choose, type, key or clickTool, and reads the outcome back from the tab strip,
 * the list, the status panels and the registry; only the test of the real message box does without
 * a window. Answers are queued in the fixture's prompter before the step that asks, and the
 * questions are read from it afterwards. An empty registryFault() is the shared check after steps
 * that add, switch or close documents.
 */
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "document/ConfirmDiscard.h"
#include "platform/QtPrompter.h"

using Answer = Prompter::Answer;

// Qt Test runs the private slots in the order they are declared here, not in the order of the
// definitions below. A slot X_data is no test itself: it fills the table from which X runs once
// for each row. The two are tied by name alone, so rename them together.
class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void enterOnAQuestionThatDropsWorkKeepsIt_data();
    void enterOnAQuestionThatDropsWorkKeepsIt();
    void registrySequences_data();
    void registrySequences();
    void listRowActivatesWhileTabsHidden();
    void windowListActivatesTheChosenDocument();
    void controlTabGoesThroughTheDocumentsInOrder();
    void typingTracksTheModifiedState();
    void lineCounts_data();
    void lineCounts();
    void lineCountsAfterJoiningLinesOfAFile_data();
    void lineCountsAfterJoiningLinesOfAFile();
    void clearingDisablesTextCommands();
    void activationMirrorsTheDocument();
    void closingAsksOnlyWhenChanged();
    void closingTheMiddleDocumentKeepsPairs();
    void closingTheLastDocumentEmptiesTheShell();
    void exitAsksEveryChangedDocument();
    void confirmDiscardReadsPanelTwo();
};

// A script of registry operations: "new", "close N" (1-based position in the tab strip).
void TestDocuments::registrySequences_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("captions");
    // An empty activeKey means that the row leaves open which document is active after the last
    // step.
    QTest::addColumn<QString>("activeKey");
    QTest::newRow("start-up") << QStringList{} << QStringList{"Tab:1"} << QStringList{"新規(1)"}
                              << "Tab:1";
    // "new" adds Tab:2, "close 2" removes it, and the next "new" must give Tab:3, although only
    // one document is open at that moment: closing does not wind the numbering back.
    QTest::newRow("numbers are never reused")
        << QStringList{"new", "close 2", "new"} << QStringList{"Tab:1", "Tab:3"}
        << QStringList{"新規(1)", "新規(3)"} << "Tab:3";
    QTest::newRow("close first of three")
        << QStringList{"new", "new", "close 1"} << QStringList{"Tab:2", "Tab:3"}
        << QStringList{"新規(2)", "新規(3)"} << "";
    // The registry may go down to no documents and carry on; the next one is Tab:2, not Tab:1
    // again.
    QTest::newRow("close all then new") << QStringList{"close 1", "new"} << QStringList{"Tab:2"}
                                        << QStringList{"新規(2)"} << "Tab:2";
}

void TestDocuments::registrySequences() {
    QFETCH(QStringList, steps);
    MainFixture f;
    for (const QString& step : steps) {
        if (step == "new") {
            f.choose("NewPages");
        } else {
            // The part after the first space, less one, is the index: "close 2" gives 1, the
            // second key of the strip. The key is looked up at each step because earlier closes
            // shift the positions.
            const int index = step.section(' ', 1).toInt() - 1;
            const QString key = f.tabKeys().value(index);
            f.m().registry().document(key)->close();
        }
        // Checked inside the loop, because a later step could hide a mismatch that an earlier one
        // left.
        QCOMPARE(f.registryFault(), QString());
    }
    QTEST(f.tabKeys(), "keys");
    QTEST(f.tabCaptions(), "captions");
    // The list rows are held against the captions column too: list and tab strip must show the
    // same documents in the same order, whichever of them is visible.
    QTEST(f.listRows(), "captions");
    QTEST(QStringList(f.m().registry().FormList), "keys");
    QFETCH(QString, activeKey);
    if (!activeKey.isEmpty()) {
        QCOMPARE(f.active()->Tag(), activeKey);
        QCOMPARE(f.panel(1), f.active()->Caption());
    }
}

void TestDocuments::listRowActivatesWhileTabsHidden() {
    MainFixture f;
    f.choose("NewPages");
    f.choose("NewPages");
    f.choose("ListView");
    QVERIFY(!f.m().Picture1->isVisible());
    QListWidget* list = f.m().DocumentList;
    // Tab:3 is active after two new documents, so a click on row 1 has to change something.
    // visualItemRect gives viewport coordinates, hence the click goes to the viewport and not to
    // the list itself.
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(f.active()->Tag(), QString("Tab:2"));
    // The tab strip is hidden at this point, yet its current index has to follow the list, or it
    // would show the wrong tab when it comes back.
    QCOMPARE(f.m().TabList->currentIndex(), 1);
    QCOMPARE(f.panel(1), QString("新規(2)"));
    QCOMPARE(f.registryFault(), QString());
    // And back by tab.
    f.choose("TabView");
    f.m().TabList->setCurrentIndex(0);
    QCOMPARE(f.active()->Tag(), QString("Tab:1"));
    QCOMPARE(list->currentRow(), 0);
}

void TestDocuments::windowListActivatesTheChosenDocument() {
    MainFixture f;
    f.choose("NewPages");
    QMenu* windows = f.m().menu("WindowList");
    // The menu is never opened here, so the signal is emitted by hand before the entries are read.
    emit windows->aboutToShow();
    QStringList captions;
    for (QAction* a : windows->actions()) {
        captions << a->text();
    }
    QCOMPARE(captions, (QStringList{"新規(1)", "新規(2)"}));
    // The document made last is active, so the entry at index 1 has the tick, and triggering entry
    // 0 must move to the other one.
    QVERIFY(windows->actions()[1]->isChecked());
    windows->actions()[0]->trigger();
    QCOMPARE(f.active()->Tag(), QString("Tab:1"));
    QCOMPARE(f.registryFault(), QString());
}

void TestDocuments::typingTracksTheModifiedState() {
    MainFixture f;
    f.type("x");
    QCOMPARE(f.active()->TextChange.value(), QString("あり"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QVERIFY(f.enabled("Copys"));
    QVERIFY(f.enabled("ToolWrite"));
    // Redo is the item captioned 元に戻す, so one typed character is enough to enable it.
    QVERIFY(f.enabled("Redo"));
    // Backspace brings back the empty text the document began with, and the state returns to なし:
    // it depends on the text, not on whether a key was pressed.
    f.key(Qt::Key_Backspace);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    // Formatting alone is no change.
    f.type("word");
    // Makes "word" the unchanged text by hand, as nothing is saved here. Bold alters the format
    // but not the text, so it still equals textShen and なし must stay.
    f.active()->textShen = f.editor()->Text();
    f.active()->TextChange = "なし";
    f.editor()->selectAll();
    f.clickTool("ToolBold");
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(true));
    QCOMPARE(f.panel(2), QString("変更:なし"));
}

void TestDocuments::lineCounts_data() {
    QTest::addColumn<QString>("typed");      // "\n" is a press of Enter
    QTest::addColumn<QString>("composing");  // an input method's preedit, after the typing
    QTest::addColumn<QString>("panel3");
    QTest::newRow("empty") << ""
                           << ""
                           << "総行数:1/現行数:1";
    QTest::newRow("two lines") << "a\nb"
                               << ""
                               << "総行数:2/現行数:2";
    QTest::newRow("final break") << "a\nb\n"
                                 << ""
                                 << "総行数:3/現行数:3";
    // The input method's first event, before anything is typed.
    QTest::newRow("composing in a new document") << ""
                                                 << "に"
                                                 << "総行数:1/現行数:1";
}

void TestDocuments::lineCounts() {
    QFETCH(QString, typed);
    MainFixture f;
    // Enter is pressed before each part but the first. "a\nb\n" splits into "a", "b" and "", which
    // gives two presses and three lines; an empty string splits into one empty part, so nothing is
    // pressed.
    const QStringList lines = typed.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            f.key(Qt::Key_Return);
        }
        f.type(lines[i]);
    }
    QFETCH(QString, composing);
    if (!composing.isEmpty()) {
        // The event has preedit text but no commit string, so the document itself stays empty
        // while "に" is being composed, and both counts must be 1.
        QInputMethodEvent preedit(composing, {});
        QApplication::sendEvent(f.editor(), &preedit);
    }
    QTEST(f.panel(3), "panel3");
}

void TestDocuments::lineCountsAfterJoiningLinesOfAFile_data() {
    // The program's text of the file "aa bb\ncc dd\nee\n": each break counts two characters.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("panel3");
    const int control = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Backspace at line 2")
        << 7 << int(Qt::Key_Backspace) << control << "aa bbcc dd\r\nee\r\n"
        << "総行数:3/現行数:1";
    QTest::newRow("Backspace at line 2")
        << 7 << int(Qt::Key_Backspace) << 0 << "aa bbcc dd\r\nee\r\n"
        << "総行数:3/現行数:1";
    QTest::newRow("Ctrl+Delete at the end of line 2")
        << 12 << int(Qt::Key_Delete) << control << "aa bb\r\ncc ddee\r\n"
        << "総行数:3/現行数:2";
    QTest::newRow("Ctrl+Backspace on the empty last line")
        << 18 << int(Qt::Key_Backspace) << control << "aa bb\r\ncc dd\r\nee"
        << "総行数:3/現行数:3";
}

// An opened file's lines are held otherwise than typed ones: an edit that joins two of them
// leaves panel 3 on the line the caret is on.
void TestDocuments::lineCountsAfterJoiningLinesOfAFile() {
    QFETCH(int, at);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("aa bb\ncc dd\nee\n") > 0);
    // Closed before the program opens the path: until then the bytes may still sit in QFile's
    // buffer.
    file.close();
    MainFixture f;
    f.open(path);
    // The file has plain "\n" breaks, but Text() gives "\r\n". SetSelStart counts in that same
    // text, so the offsets of the table include both characters.
    QCOMPARE(f.editor()->Text(), QString("aa bb\r\ncc dd\r\nee\r\n"));
    f.editor()->SetSelStart(at);
    f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTEST(f.editor()->Text(), "text");
    QTEST(f.panel(3), "panel3");
}

void TestDocuments::clearingDisablesTextCommands() {
    MainFixture f;
    f.type("ab");
    f.key(Qt::Key_Return);
    f.type("cd");
    f.key(Qt::Key_Return);
    f.type("ef");
    f.key(Qt::Key_Return);
    f.type("gh");
    f.key(Qt::Key_Return);
    f.type("ij");
    // A selection from line 3 to line 5 is on line 3.
    f.editor()->SetSelStart(8);
    f.editor()->SetSelLength(10);
    QCOMPARE(f.active()->CurrentLine, 3);
    QCOMPARE(f.panel(3), QString("総行数:5/現行数:3"));
    f.choose("Clears");
    for (const char* name :
         {"Copys", "Kills", "Deletes", "Clears", "AllSelected", "Searching", "SearchOn",
          "ToolWrite", "ToolCopy", "ToolKill", "ToolSarch", "ToolSarchOn"}) {
        QVERIFY2(!f.enabled(name), name);
    }
    // Clearing can itself be undone, so these two stay enabled although the text is now empty.
    QVERIFY(f.enabled("Redo"));
    QVERIFY(f.enabled("ToolRedo"));
    QCOMPARE(f.panel(3), QString("総行数:1/現行数:1"));
}

void TestDocuments::activationMirrorsTheDocument() {
    MainFixture f;
    TextForm* first = f.active();
    f.type("plain bold");
    // "plain " has 6 characters, so 6 and 4 select "bold". The later 0 and 10 select both words, a
    // selection that is bold only in part.
    f.editor()->SetSelStart(6);
    f.editor()->SetSelLength(4);
    f.editor()->SetSelBold(true);
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(10);
    // Written straight into the document's fields and not through the menus, so the checks after
    // the return to this tab show that activation reads the state from the document.
    first->RightTurn = "0";
    first->ChangeLock = "True";
    first->Dialog.FileName = "/tmp/plain.txt";
    f.choose("NewPages");
    TextForm* second = f.active();
    QVERIFY(!f.enabled("ToolWrite"));
    QVERIFY(!f.checked("RightTurn"));
    QVERIFY(!f.checked("Locks"));
    // Italic is pressed in the second document only; a button that kept its state across the
    // switch would make the first one look italic.
    f.clickTool("ToolItalic");
    QVERIFY(f.checked("ToolItalic"));
    f.m().TabList->setCurrentIndex(0);
    QCOMPARE(f.active(), first);
    // Partly bold: released. A file name enables save. The switches show the document's own.
    QVERIFY(!f.checked("ToolBold"));
    QVERIFY(!f.checked("ToolItalic"));
    QVERIFY(f.enabled("ToolWrite"));
    QVERIFY(f.checked("RightTurn"));
    QVERIFY(f.checked("Locks"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(first->TextErea->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(second->TextErea->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(first->TextErea->Locked());
    QVERIFY(!second->TextErea->Locked());
    // The remembered font is applied on activation.
    QCOMPARE(first->TextErea->SelFontSize(), std::optional<double>(10));
    f.m().TabList->setCurrentIndex(1);
    QVERIFY(!f.checked("RightTurn"));
    QVERIFY(!f.checked("Locks"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
}

void TestDocuments::closingAsksOnlyWhenChanged() {
    MainFixture f;
    f.choose("NewPages");
    // Unchanged: closes at once.
    f.active()->close();
    QVERIFY(f.prompter.asked.isEmpty());
    QCOMPARE(f.m().registry().count(), 1);
    // Changed, answer No: the warning, the message, and the window stays.
    f.type("draft");
    // The answer has to be queued first, because the question is asked within close().
    f.prompter.answers.enqueue(Answer::No);
    f.active()->close();
    QCOMPARE(f.prompter.asked.size(), 2);
    QCOMPARE(f.prompter.asked[0].text, QString("新規(1)の変更を保存しなくて宜しいでしょうか?"));
    QCOMPARE(f.prompter.asked[0].title, QString("確認"));
    QCOMPARE(f.prompter.asked[0].icon, Prompter::Icon::Question);
    // YesNoKeep is the set of buttons for which Enter means No, as
    // enterOnAQuestionThatDropsWorkKeepsIt checks.
    QCOMPARE(f.prompter.asked[0].buttons, Prompter::Buttons::YesNoKeep);
    QCOMPARE(f.prompter.asked[1].text, QString("保存してください。"));
    QCOMPARE(f.prompter.asked[1].title, QString("警告"));
    QCOMPARE(f.prompter.asked[1].icon, Prompter::Icon::Exclamation);
    QCOMPARE(f.panel(5), QString("ドキュメントを保存してください。"));
    QCOMPARE(f.m().registry().count(), 1);
    QCOMPARE(f.registryFault(), QString());
    // Answer Yes: closes without saving.
    f.prompter.reset();
    // The record was emptied above, so the single message counted below is the question alone: Yes
    // brings no request to save.
    f.prompter.answers.enqueue(Answer::Yes);
    f.active()->close();
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.m().registry().count(), 0);
}

void TestDocuments::closingTheMiddleDocumentKeepsPairs() {
    MainFixture f;
    f.choose("NewPages");
    f.choose("NewPages");
    f.m().TabList->setCurrentIndex(1);
    f.clickTool("ToolBold");
    QVERIFY(f.checked("ToolBold"));
    f.choose("Locks");
    f.m().registry().document("Tab:2")->close();
    // The document that becomes active has none of them: the toggles were released on close.
    QVERIFY(!f.checked("ToolBold"));
    QCOMPARE(f.tabKeys(), (QStringList{"Tab:1", "Tab:3"}));
    QCOMPARE(f.listRows(), (QStringList{"新規(1)", "新規(3)"}));
    QCOMPARE(f.registryFault(), QString());
    // Which neighbour takes over is left open; panel 1 just has to show the caption of the one
    // that did.
    QVERIFY(f.active());
    QCOMPARE(f.panel(1), f.active()->Caption());
}

void TestDocuments::closingTheLastDocumentEmptiesTheShell() {
    MainFixture f;
    f.type("abc");
    // Sets the document to unchanged, so that close() has no question to ask; no answer is queued
    // for it.
    f.active()->TextChange = "なし";
    f.choose("Locks");
    QVERIFY(f.checked("Locks"));
    const QString panel3 = f.panel(3);
    f.active()->close();
    QVERIFY(!f.active());
    QCOMPARE(f.m().registry().count(), 0);
    QVERIFY(f.m().registry().DocumentCollection.isEmpty());
    QCOMPARE(f.m().TabList->count(), 0);
    QCOMPARE(f.m().DocumentList->count(), 0);
    for (const char* menu : {"ChangeMenu", "FontMenu", "SearchMenu"}) {
        QVERIFY2(!f.m().isMenuShown(menu), menu);
    }
    QVERIFY(!f.enabled("WindowList"));
    QVERIFY(!f.checked("Locks"));
    // Panels 1 and 3 go on showing the closed document's texts; the last close does not blank
    // them.
    QCOMPARE(f.panel(1), QString("新規(1)"));
    QCOMPARE(f.panel(3), panel3);
    // Commands with no document do nothing.
    f.choose("Clears");
    f.choose("RightTurn");
    f.clickTool("ToolBold");
    // RightTurn is a checkable item, so choosing it without a document must not leave a tick
    // behind.
    QVERIFY(!f.checked("RightTurn"));
    f.choose("NewPages");
    QCOMPARE(f.active()->Tag(), QString("Tab:2"));
    QVERIFY(f.m().isMenuShown("ChangeMenu"));
}

void TestDocuments::exitAsksEveryChangedDocument() {
    {
        MainFixture f;
        f.type("one");
        f.choose("NewPages");
        f.type("two");
        // The second refuses: nothing closes and both stay registered.
        f.prompter.answers << Answer::Yes << Answer::No;
        // The first document stays registered although its answer was Yes: the questions are all
        // asked before anything is closed, so a single No keeps the whole set open.
        f.choose("APExit");
        QVERIFY(f.m().isVisible());
        QCOMPARE(f.m().registry().count(), 2);
        QCOMPARE(f.registryFault(), QString());
        QCOMPARE(
            f.prompter.texts().mid(0, 3),
            (QStringList{"新規(1)の変更を保存しなくて宜しいでしょうか?",
                         "新規(2)の変更を保存しなくて宜しいでしょうか?", "保存してください。"}));
        // Both agree: asked twice, and the window closes.
        f.prompter.reset();
        f.prompter.answers << Answer::Yes << Answer::Yes;
        f.choose("APExit");
        QCOMPARE(f.prompter.asked.size(), 2);
        QVERIFY(!f.m().isVisible());
        QCOMPARE(f.m().registry().count(), 0);
    }
}

void TestDocuments::confirmDiscardReadsPanelTwo() {
    MainFixture f;
    QVERIFY(ConfirmDiscard(f.m()));
    QVERIFY(f.prompter.asked.isEmpty());
    f.type("x");
    f.prompter.answers.enqueue(Answer::No);
    QVERIFY(!ConfirmDiscard(f.m()));
    // Unlike the question of a closing document, this one has no caption in front.
    QCOMPARE(f.prompter.texts(),
             (QStringList{"変更を保存しなくて宜しいでしょうか?", "保存してください。"}));
    QCOMPARE(f.panel(5), QString("ドキュメントを保存してください。"));
    f.prompter.answers.enqueue(Answer::Yes);
    QVERIFY(ConfirmDiscard(f.m()));
    // Any other text of panel 2 counts as changed.
    f.m().setPanel(2, "変更:-");
    f.prompter.reset();
    f.prompter.answers.enqueue(Answer::Yes);
    QVERIFY(ConfirmDiscard(f.m()));
    QCOMPARE(f.prompter.asked.size(), 1);
}

void TestDocuments::controlTabGoesThroughTheDocumentsInOrder() {
    // Ctrl+Tab pressed again and again goes on to the next document in the order of the tabs,
    // round to the first; Ctrl+Shift+Tab back (not to and fro between the last two).
    MainFixture f;
    f.choose("NewPages");
    f.choose("NewPages");
    f.choose("NewPages");
    // The last document is active here, so the first press already has to go round to the first.
    QCOMPARE(f.active()->Caption(), QString("新規(4)"));
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        f.key(Qt::Key_Tab, Qt::ControlModifier);
        visited << f.active()->Caption();
    }
    QCOMPARE(visited, (QStringList{"新規(1)", "新規(2)", "新規(3)", "新規(4)", "新規(1)"}));
    // With Shift held, Qt reports the Tab key as Key_Backtab, so that is the key to send.
    f.key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.active()->Caption(), QString("新規(4)"));
    QCOMPARE(f.registryFault(), QString());
}

void TestDocuments::enterOnAQuestionThatDropsWorkKeepsIt_data() {
    QTest::addColumn<Prompter::Buttons>("buttons");
    QTest::addColumn<Prompter::Answer>("onEnter");
    QTest::newRow("a close question: kept") << Prompter::Buttons::YesNoKeep << Prompter::Answer::No;
    QTest::newRow("another question: yes") << Prompter::Buttons::YesNo << Prompter::Answer::Yes;
}

void TestDocuments::enterOnAQuestionThatDropsWorkKeepsIt() {
    // The real message box: Enter takes its default button, which for "…の変更を保存しなくて宜し
    // いでしょうか?" is No (Yes would drop the changes).
    QFETCH(Prompter::Buttons, buttons);
    QFETCH(Prompter::Answer, onEnter);
    QtPrompter prompter;
    // message() returns only once the box is answered, so the key press must be arranged
    // beforehand. The zero timer fires in the box's own event loop, when the box is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(prompter.message(nullptr, "新規(1)の変更を保存しなくて宜しいでしょうか?", "確認",
                              Prompter::Icon::Question, buttons),
             onEnter);
}

// The Q_OBJECT class is declared in a .cpp, so moc's output has to be included at the end; without
// it the class's meta-object is undefined and linking fails.
ZEPHALT_TEST_MAIN(TestDocuments)
#include "tst_documents.moc"
