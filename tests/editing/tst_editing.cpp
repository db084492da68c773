/*
 * Drives the editor through its menu commands and toolbar buttons, then checks the text, the
 * selection, the status panels and the state kept by the document. Every test but the last, which
 * uses FontDialog directly, builds a MainFixture of its own and sets up the text and locks it
 * needs. The clipboard belongs to the application and outlives a fixture, so tests put a known
 * text in it or copy before reading it. The font command's dialog is answered by a function set on
 * the fixture's prompter, which has to be in place before the command is chosen.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/FontDialog.h"

#include "../support/MainFixture.h"
#include "../support/TestHome.h"

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test:
// it supplies the rows for the slot named before that suffix.
class TestEditing : public QObject {
    Q_OBJECT
private slots:
    void editCommands_data();
    void editCommands();
    void selectAllThenCopyTakesEverything();
    void lockHoldsBackKeysNotCommands();
    void lockHoldsBackTheInputMethod();
    void wrapCommandFlipsAndWraps();
    void lockFollowsTheActiveDocument();
    void boldToggleFromTheToolbar();
    void fontCommandFillsAndApplies();
    void fontCommandCancelAndMixed();
    void fontDialogShowsEffectsByFlag();
};

// Text, selection (start, length), the command's menu item, the text after it, the message, and
// the clipboard after it ("-" leaves the clipboard's earlier "CLIP").
void TestEditing::editCommands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("clipboard");
    // With nothing selected the message is still written, but the clipboard must keep its earlier
    // text rather than become empty.
    QTest::newRow("copy nothing selected") << "abc" << 1 << 0 << "Copys"
                                           << "abc"
                                           << "選択範囲をコピーしました。"
                                           << "CLIP";
    QTest::newRow("copy") << "abc" << 1 << 2 << "Copys"
                          << "abc"
                          << "選択範囲をコピーしました。"
                          << "bc";
    QTest::newRow("cut") << "abc" << 0 << 1 << "Kills"
                         << "bc"
                         << "選択範囲を切り取りしました。"
                         << "a";
    QTest::newRow("paste over selection") << "abc" << 1 << 1 << "Puts"
                                          << "aCLIPc"
                                          << "貼り付けしました。"
                                          << "CLIP";
    // A bare caret deletes the character after it: at 1 in "abc" that is "b". The message speaks
    // of a selection all the same.
    QTest::newRow("delete at a bare caret") << "abc" << 1 << 0 << "Deletes"
                                            << "ac"
                                            << "選択範囲をクリアしました。"
                                            << "CLIP";
    // The break counts as two characters, so four from position 1 are "b", "\r", "\n" and "c",
    // which leaves "ad".
    QTest::newRow("delete selection across a break") << "ab\r\ncd" << 1 << 4 << "Deletes"
                                                     << "ad"
                                                     << "選択範囲をクリアしました。"
                                                     << "CLIP";
    // The caret is at 0 with nothing selected, yet both lines go: this command works on the whole
    // document, not on the selection.
    QTest::newRow("clear") << "ab\r\ncd" << 0 << 0 << "Clears"
                           << ""
                           << "ドキュメントの内容をクリアしました。"
                           << "CLIP";
}

// Runs once for each row. QFETCH takes the inputs by column name, and QTEST compares with the
// named column of the current row, so a renamed column must be changed in both functions.
void TestEditing::editCommands() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, item);
    MainFixture f;
    // A known text set for each row, because the clipboard still holds what the row before left
    // there. It is also what the paste row inserts.
    QApplication::clipboard()->setText("CLIP");
    f.editor()->SetText(text);
    f.editor()->SetSelStart(start);
    f.editor()->SetSelLength(length);
    f.m().command(item)->trigger();
    QTEST(f.editor()->Text(), "after");
    QTEST(f.panel(5), "message");
    QTEST(QApplication::clipboard()->text(), "clipboard");
}

void TestEditing::selectAllThenCopyTakesEverything() {
    MainFixture f;
    f.type("first");
    f.key(Qt::Key_Return);
    f.type("second");
    f.choose("AllSelected");
    QCOMPARE(f.panel(5), QString("ドキュメントの内容を全て選択しました。"));
    QCOMPARE(f.editor()->SelStart(), 0);
    // 5 for "first", 2 for the break and 6 for "second". The break is "\r\n" in the control's own
    // text and positions, but a single "\n" on the clipboard.
    QCOMPARE(f.editor()->SelLength(), 13);
    f.clickTool("ToolCopy");
    QCOMPARE(QApplication::clipboard()->text(), QString("first\nsecond"));
    // Clear can be taken back from the toolbar.
    f.choose("Clears");
    // In spite of its name this button undoes: the cleared text comes back, and the message says
    // so.
    f.clickTool("ToolRedo");
    QCOMPARE(f.editor()->Text(), QString("first\r\nsecond"));
    QCOMPARE(f.panel(5), QString("元に戻しました。"));
}

void TestEditing::lockHoldsBackKeysNotCommands() {
    MainFixture f;
    f.type("locked text");
    f.choose("Locks");
    QVERIFY(f.checked("Locks"));
    QCOMPARE(f.panel(5), QString("編集ロックを適用しました。"));
    // The lock is kept in the document as the text "True" or "False", apart from the check mark on
    // the menu item.
    QCOMPARE(f.active()->ChangeLock.value(), QString("True"));
    // These keys must leave no trace: the text compared below is still "locked text".
    f.type("more");
    f.editor()->SetSelStart(0);
    // Selects "locked", so that cutting, pasting or deleting would each show in the text if the
    // lock let it through.
    f.editor()->SetSelLength(6);
    QApplication::clipboard()->setText("CLIP");
    f.choose("Kills");
    f.choose("Puts");
    f.choose("Deletes");
    f.choose("Redo");
    QCOMPARE(f.editor()->Text(), QString("locked text"));
    // The last of the four held back commands still writes its message, so a message does not
    // prove that the text changed.
    QCOMPARE(f.panel(5), QString("元に戻しました。"));
    f.choose("Copys");
    QCOMPARE(QApplication::clipboard()->text(), QString("locked"));
    // Clearing the whole document goes through the lock, unlike the cut, paste and delete above.
    f.choose("Clears");
    QCOMPARE(f.editor()->Text(), QString());
    f.choose("Locks");
    QCOMPARE(f.panel(5), QString("編集ロックを解除しました。"));
    f.type("free");
    QCOMPARE(f.editor()->Text(), QString("free"));
}

namespace {
// What the input method asks before it composes into the focused widget.
bool inputMethodEnabled(QWidget* widget) {
    // sendEvent delivers at once and the widget writes its answer into the event, so it can be
    // read on the next line. A query left unanswered gives an invalid value, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(widget, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// One event carries both parts. A preedit alone goes on composing; an empty preedit with a commit
// string ends the composition and offers the final text.
void sendInputMethod(QWidget* widget, const QString& preedit, const QString& commit = {}) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(widget, &event);
}

// A preedit is not part of the document's text: it lives in the layout of the block that holds the
// caret, so Text() would not show it.
QString preeditShown(RichTextControl* editor) {
    return editor->textCursor().block().layout()->preeditAreaText();
}
}  // namespace

void TestEditing::lockHoldsBackTheInputMethod() {
    // Typing "nihongo" through an input method: its preedit, then its commit.
    MainFixture f;
    RichTextControl* editor = f.editor();
    editor->setFocus();
    QVERIFY(inputMethodEnabled(editor));
    // Composing when the lock comes: the composition is given up.
    sendInputMethod(editor, QStringLiteral("にほん"));
    QCOMPARE(preeditShown(editor), QStringLiteral("にほん"));
    f.choose("Locks");
    QCOMPARE(preeditShown(editor), QString());
    // Locked: the input method is off here, and what it sends all the same is not inserted.
    QVERIFY(!inputMethodEnabled(editor));
    sendInputMethod(editor, QStringLiteral("にほんご"));
    QCOMPARE(preeditShown(editor), QString());
    sendInputMethod(editor, QString(), QStringLiteral("日本語"));
    QCOMPARE(editor->Text(), QString());
    // Neither the abandoned composition nor the refused commit may count as a change to the
    // document.
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(3), QString("総行数:1/現行数:1"));
    // Unlocked: composing and committing work again.
    f.choose("Locks");
    QVERIFY(inputMethodEnabled(editor));
    sendInputMethod(editor, QStringLiteral("にほんご"));
    QCOMPARE(preeditShown(editor), QStringLiteral("にほんご"));
    sendInputMethod(editor, QString(), QStringLiteral("日本語"));
    QCOMPARE(editor->Text(), QStringLiteral("日本語"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
}

void TestEditing::wrapCommandFlipsAndWraps() {
    MainFixture f;
    // 11 characters 40 times, 440 in all and without a break, so a line count above 1 can only
    // come from wrapping.
    f.type(QString("long words ").repeated(40));
    QCOMPARE(f.panel(3), QString("総行数:1/現行数:1"));
    f.choose("RightTurn");
    QVERIFY(f.checked("RightTurn"));
    // The stored value is "0" while wrapping is on and "100000" while it is off.
    QCOMPARE(f.active()->RightTurn.value(), QString("0"));
    QCOMPARE(f.panel(5), QString("右端で折り返します。"));
    QCOMPARE(f.editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QApplication::processEvents();
    // The count is read only after another key is typed, both here and after wrapping is turned
    // off; the test does not require the command itself to update it.
    f.type("x");
    QVERIFY2(f.active()->TotalLines > 1, qPrintable(f.panel(3)));
    f.choose("RightTurn");
    QVERIFY(!f.checked("RightTurn"));
    QCOMPARE(f.active()->RightTurn.value(), QString("100000"));
    QCOMPARE(f.panel(5), QString("右端で折り返しません。"));
    f.type("y");
    QCOMPARE(f.active()->TotalLines, 1);
}

// The menu item shows the lock of the active document, while each document keeps its own. Locking
// and unlocking the second must leave the first at "True".
void TestEditing::lockFollowsTheActiveDocument() {
    MainFixture f;
    TextForm* a = f.active();
    f.choose("Locks");
    f.choose("NewPages");
    TextForm* b = f.active();
    QVERIFY(!f.checked("Locks"));
    f.m().TabList->setCurrentIndex(0);
    QCOMPARE(f.active(), a);
    QVERIFY(f.checked("Locks"));
    f.m().TabList->setCurrentIndex(1);
    QVERIFY(!f.checked("Locks"));
    f.choose("Locks");
    QCOMPARE(b->ChangeLock.value(), QString("True"));
    QCOMPARE(a->ChangeLock.value(), QString("True"));
    f.choose("Locks");
    QCOMPARE(b->ChangeLock.value(), QString("False"));
    QCOMPARE(a->ChangeLock.value(), QString("True"));
}

void TestEditing::boldToggleFromTheToolbar() {
    MainFixture f;
    f.type("word");
    f.choose("AllSelected");
    const QString message = f.panel(5);
    f.clickTool("ToolBold");
    QVERIFY(f.checked("ToolBold"));
    // The selection's properties are optional: a value when the whole selection agrees, nullopt
    // when it is mixed. Comparing with an explicit optional tells false from mixed.
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(true));
    f.clickTool("ToolBold");
    QVERIFY(!f.checked("ToolBold"));
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(false));
    // The bold button writes no message of its own, so the one from selecting everything is still
    // there.
    QCOMPARE(f.panel(5), message);
    f.clickTool("ToolUnderLine");
    QCOMPARE(f.editor()->SelUnderline(), std::optional<bool>(true));
    f.clickTool("ToolItalic");
    QCOMPARE(f.editor()->SelItalic(), std::optional<bool>(true));
}

void TestEditing::fontCommandFillsAndApplies() {
    MainFixture f;
    f.type("plain red");
    // Selects "red", the three characters from position 6, and gives them formats that the
    // dialog's request must then show.
    f.editor()->SetSelStart(6);
    f.editor()->SetSelLength(3);
    f.editor()->SetSelBold(true);
    f.editor()->SetSelFontSize(12);
    f.editor()->SetSelColor(Qt::red);
    Prompter::FontRequest shown;
    f.prompter.font = [&shown](Prompter::FontRequest& r) {
        // Copied before the change below, so it holds what the command filled in and not the
        // answer. Returning true stands for confirming the dialog, false for cancelling it.
        shown = r;
        r.italic = true;
        return true;
    };
    f.clickTool("ToolFontSet");
    QVERIFY(shown.bold);
    QCOMPARE(shown.size, 12.0);
    QCOMPARE(shown.color, QColor(Qt::red));
    QCOMPARE(shown.flags, 259);
    QCOMPARE(shown.name, QString("ＭＳ Ｐゴシック"));
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(true));
    QCOMPARE(f.editor()->SelItalic(), std::optional<bool>(true));
    QVERIFY(f.checked("ToolBold"));
    QVERIFY(f.checked("ToolItalic"));
    QVERIFY(!f.checked("ToolUnderLine"));
    QCOMPARE(f.panel(5), QString("フォントの情報を変更しました。"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    // The toolbar does not follow the caret between commands.
    f.editor()->SetSelStart(1);
    QVERIFY(f.checked("ToolBold"));
    // The chosen font is the document's: its next activation applies it at the caret.
    QCOMPARE(f.active()->Dialog.FontSize, 12.0);
}

void TestEditing::fontCommandCancelAndMixed() {
    MainFixture f;
    f.type("bold plain");
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(4);
    f.editor()->SetSelBold(true);
    // The selection is collapsed and then made again over all 10 characters, so it covers the bold
    // "bold" and the plain " plain".
    f.editor()->SetSelLength(0);
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(10);
    // Cancel: nothing changes, the message is written all the same.
    f.prompter.font = [](Prompter::FontRequest&) { return false; };
    f.choose("FontSet");
    QCOMPARE(f.editor()->SelBold(), std::nullopt);
    QCOMPARE(f.panel(5), QString("フォントの情報を変更しました。"));
    QVERIFY(!f.checked("ToolBold"));
    // Confirming with only the size changed keeps the mix of bold and plain.
    Prompter::FontRequest shown;
    f.prompter.font = [&shown](Prompter::FontRequest& r) {
        shown = r;
        // Bold goes back as it came, true from the first character. The plain part must not turn
        // bold, so a value left as it was is not applied.
        r.size = 20;
        return true;
    };
    f.choose("FontSet");
    QVERIFY(shown.bold);  // the first character's
    QCOMPARE(f.editor()->SelBold(), std::nullopt);
    QCOMPARE(f.editor()->SelFontSize(), std::optional<double>(20));
    // Changing bold in the dialog applies it to the whole selection.
    f.prompter.font = [](Prompter::FontRequest& r) {
        // The request arrives with bold true, so false is a real change and reaches all ten
        // characters.
        r.bold = false;
        return true;
    };
    f.choose("FontSet");
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(false));
}

void TestEditing::fontDialogShowsEffectsByFlag() {
    Prompter::FontRequest request;
    request.name = "IPAPGothic";
    request.size = 11;
    request.flags = 259;
    FontDialog withEffects(request);
    // isVisible() is false for any child of a window that is not shown, so the dialog has to be
    // shown before its group box is checked.
    withEffects.show();
    QVERIFY(withEffects.findChild<QGroupBox*>()->isVisible());
    withEffects.findChild<QDoubleSpinBox*>("Size")->setValue(14);
    for (QCheckBox* box : withEffects.findChildren<QCheckBox*>()) {
        // The box is found by its label, so changing that label in the dialog would leave
        // underline unset and fail the check below.
        if (box->text() == "下線") {
            box->setChecked(true);
        }
    }
    const Prompter::FontRequest result = withEffects.result();
    QCOMPARE(result.size, 14.0);
    QVERIFY(result.underline);
    QCOMPARE(result.name, QString("IPAPGothic"));
    // Only the flags differ from the first request: 259 is 3 + 256, so the part worth 256 decides
    // whether the effects are shown.
    request.flags = 3;
    FontDialog plain(request);
    plain.show();
    QVERIFY(!plain.findChild<QGroupBox*>()->isVisible());
}

ZEPHALT_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
