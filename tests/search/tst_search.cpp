/*
 * Tests text search and replacement at two levels: the search functions called directly with table
 * rows, and the find, replace and go-to-line windows driven by key presses, clicks and menu
 * choices. The function tests turn a 0-based selection into a 1-based result, with 0 for nothing
 * found. The window tests build a fresh main window fixture, put text into its editor, act on a
 * form, then read back the selection, the text, the status panel and the messages that the
 * fixture's prompter recorded. Answers and numbers that a prompt is to return are queued before
 * the step that asks for them.
 */
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "platform/QtPrompter.h"
#include "search/Search.h"
#include "search/SearchForm.h"
#include "search/SearchOnForm.h"
#include "search/SearchWindow.h"

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the slot of the same name without it. As the Q_OBJECT class is declared in a .cpp,
// the generated .moc has to be included at the end.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void replaceAll_data();
    void replaceAll();
    void expressionFinds_data();
    void expressionFinds();
    void expressionReplaces_data();
    void expressionReplaces();
    void expressionsInTheWindows();
    void everyOccurrenceInViewIsMarked();
    void findWindow();
    void findWindowUpwardAndCase();
    void replaceWindow();
    void replaceWindowTabsInTheOrderSeen();
    void goToALineByItsNumber();
    void theNumberAskedForByKeyboard();
    void replaceAllInTheDocument();
    void everyCloseReportsOnce_data();
    void everyCloseReportsOnce();
    void screenReadersNameAndToggle();
};

// Selections are given as a 0-based start and a length, the way the editor reports them, while the
// expected result is 1-based. Mode 1 ignores case and mode 0 keeps it.
void TestSearch::find_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("found");  // 1-based, 0: the not-found message
    QTest::newRow("down first") << "abcabc" << 0 << 0 << false << 1 << "abc" << 1;
    // The search starts after the selection: 0 + 3 + 1 gives position 4, where the second abc
    // begins.
    QTest::newRow("down second") << "abcabc" << 0 << 3 << false << 1 << "abc" << 4;
    QTest::newRow("down third") << "abcabc" << 3 << 3 << false << 1 << "abc" << 0;
    // The selection covers "bc", so the search starts at 1 + 2 + 1 = 4, past the last character.
    // The c inside the selection is not found.
    QTest::newRow("down from the end") << "abc" << 1 << 2 << false << 1 << "c" << 0;
    // An upward match has to end before the end of the selection. Here abc takes characters 3 to 5
    // and the caret stands right after 5, so it does not count.
    QTest::newRow("up ending at the caret") << "xxabc" << 5 << 0 << true << 1 << "abc" << 0;
    // With the caret at 0 nothing lies before it, yet a one-character string at position 1 is
    // still found. One character further on, in the next row, the same x ends at the caret and is
    // refused.
    QTest::newRow("up at the very start") << "xxabc" << 0 << 0 << true << 1 << "x" << 1;
    QTest::newRow("up after one character") << "xxabc" << 1 << 0 << true << 1 << "x" << 0;
    // The selection covers characters 3 and 4. The match at 2 takes characters 2 and 3, so an
    // upward match may overlap the selection as long as it ends before the selection does.
    QTest::newRow("up overlapping") << "aaaa" << 2 << 2 << true << 1 << "aa" << 2;
    QTest::newRow("up from a match") << "abcabc" << 3 << 3 << true << 1 << "abc" << 1;
    QTest::newRow("case ignored") << "xabc" << 0 << 0 << false << 1 << "ABC" << 2;
    QTest::newRow("case kept") << "xabc" << 0 << 0 << false << 0 << "ABC" << 0;
    // A line break counts as two characters, CR and LF, so b is the fourth.
    QTest::newRow("line break is two") << "a\r\nb" << 0 << 0 << false << 1 << "b" << 4;
    // Ignoring case reaches beyond ASCII: full-width, Greek and Cyrillic letters are folded too.
    QTest::newRow("full-width") << "日本ａｂｃ" << 0 << 0 << false << 1 << "ＡＢＣ" << 3;
    QTest::newRow("full-width exact") << "日本ａｂｃ" << 0 << 0 << false << 0 << "ＡＢＣ" << 0;
    QTest::newRow("greek") << "λόγος ΑΒΓ" << 0 << 0 << false << 1 << "αβγ" << 7;
    // From the caret at 0 the three-letter string is not found, unlike the single x above. From
    // the end of the word, in the next row, it is.
    QTest::newRow("cyrillic") << "Привет" << 0 << 0 << true << 1 << "ПРИ" << 0;
    QTest::newRow("cyrillic from the end") << "Привет" << 6 << 0 << true << 1 << "ПРИ" << 1;
    // Puts the match at 70001, beyond what a signed 16-bit position can hold, so a narrowed index
    // would show up as a wrong result.
    const QString longText = QString("x").repeated(70000) + "needle";
    QTest::newRow("beyond 32767 down") << longText << 40000 << 0 << false << 1 << "needle" << 70001;
    // The added "!" makes the text 70007 characters long, so needle, at 70001 to 70006, ends
    // before the caret. Without it the match would end at the caret and be refused.
    QTest::newRow("beyond 32767 up")
        << longText + "!" << 70007 << 0 << true << 1 << "needle" << 70001;
}

void TestSearch::find() {
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(bool, up);
    QFETCH(int, mode);
    QFETCH(QString, what);
    // The two directions take different arguments: upward gets the selection as it is, downward
    // gets the 1-based position just after it.
    const int found = up ? search::findUp(text, what, selStart, selLength, mode)
                         : search::findDown(text, what, selStart + selLength + 1, mode);
    QTEST(found, "found");
}

void TestSearch::replaceAll_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("result");
    QTest::newRow("banana") << "banana"
                            << "a"
                            << "o" << 1 << "bonono";
    // The scan goes on after each match: aaaa holds two separate pairs, and each becomes one a.
    // Counting overlapping pairs would find three.
    QTest::newRow("not overlapping") << "aaaa"
                                     << "aa"
                                     << "a" << 1 << "aa";
    // Each a becomes aa once, giving four letters. Searching the inserted text again would never
    // end, as the replacement contains the string sought.
    QTest::newRow("replacement not searched again") << "aa"
                                                    << "a"
                                                    << "aa" << 1 << "aaaa";
    QTest::newRow("case ignored") << "ABC abc Abc"
                                  << "ABC"
                                  << "x" << 1 << "x x x";
    QTest::newRow("case kept") << "ABC abc Abc"
                               << "ABC"
                               << "x" << 0 << "x abc Abc";
    // The replacement is longer than what it replaces and the text has a line break, so this shows
    // that later matches are still placed rightly and that CR LF is kept.
    QTest::newRow("across lines") << "ab\r\nab"
                                  << "b"
                                  << "ビー" << 1 << "aビー\r\naビー";
}

void TestSearch::replaceAll() {
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(int, mode);
    QTEST(search::replaceAll(text, what, with, mode), "result");
}

// The same positions and directions as for plain strings, but the length of the match is expected
// too, since a pattern does not fix it. Nothing found is start 0 and length 0.
void TestSearch::expressionFinds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("found");  // 1-based, 0: none
    QTest::addColumn<int>("length");
    QTest::newRow("digits") << "a12 b345" << 0 << 0 << false << 1 << "[0-9]+" << 2 << 2;
    // The search starts at 1 + 2 + 1 = 4, after the selected 12, and meets 345 at position 6.
    QTest::newRow("after the selection")
        << "a12 b345" << 1 << 2 << false << 1 << "[0-9]+" << 6 << 3;
    QTest::newRow("case ignored") << "xABC" << 0 << 0 << false << 1 << "a.c" << 2 << 3;
    QTest::newRow("case kept") << "xABC" << 0 << 0 << false << 0 << "a.c" << 0 << 0;
    // The end of a line lies before its CR, so b$ matches the b at 2 and the match has length 1,
    // without any part of the break.
    QTest::newRow("end of a line before its break")
        << "ab\r\ncd" << 0 << 0 << false << 1 << "b$" << 2 << 1;
    // The caret stands inside the first line, and ^ still matches after the break: c is the fifth
    // character, counting CR and LF.
    QTest::newRow("start of every line") << "ab\r\ncd" << 1 << 0 << false << 1 << "^c" << 5 << 1;
    QTest::newRow("a dot is no line break") << "a\r\nb" << 0 << 0 << false << 1 << "a.b" << 0 << 0;
    QTest::newRow("a break matched as written")
        << "a\r\nb" << 0 << 0 << false << 1 << "a\\r\\nb" << 1 << 4;
    // x* matches nothing at every position of abc. A find has to select something, so such empty
    // matches are skipped and the result is none.
    QTest::newRow("empty matches are passed over")
        << "abc" << 0 << 0 << false << 1 << "x*" << 0 << 0;
    QTest::newRow("japanese") << "東京と大阪" << 0 << 0 << false << 1 << "大.$" << 4 << 2;
    // The a2 at 4 and 5 ends at the caret, so the one before it is taken. With the caret one
    // further, in the next row, a2 itself is found.
    QTest::newRow("up: one ending at the caret is not taken")
        << "a1 a2 a3" << 5 << 0 << true << 1 << "a[0-9]" << 1 << 2;
    QTest::newRow("up: the last before the caret")
        << "a1 a2 a3" << 6 << 0 << true << 1 << "a[0-9]" << 4 << 2;
    QTest::newRow("up from a match") << "a1 a2 a3" << 3 << 2 << true << 1 << "a[0-9]" << 1 << 2;
    QTest::newRow("up at the very start") << "a1" << 0 << 0 << true << 1 << "a" << 1 << 1;
}

void TestSearch::expressionFinds() {
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(bool, up);
    QFETCH(int, mode);
    QFETCH(QString, pattern);
    const QRegularExpression expression = search::expression(pattern, mode);
    // An invalid expression matches nothing, which would let the rows that expect 0 pass for the
    // wrong reason.
    QVERIFY(expression.isValid());
    const search::Match match = up ? search::findUp(text, expression, selStart, selLength)
                                   : search::findDown(text, expression, selStart + selLength + 1);
    QTEST(match.start, "found");
    QTEST(match.length, "length");
}

void TestSearch::expressionReplaces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("result");
    // A group can be written as \2 or as $1, and both may stand in one replacement.
    QTest::newRow("groups by backslash and dollar") << "taro@example, hana@test"
                                                    << "([a-z]+)@([a-z]+)"
                                                    << "\\2:$1"
                                                    << "example:taro, test:hana";
    QTest::newRow("the whole match") << "a1 b2"
                                     << "[a-z][0-9]"
                                     << "<$0|$&|\\0>"
                                     << "<a1|a1|a1> <b2|b2|b2>";
    // The longest number that names a group wins: $10 is the tenth group, j. Braces end the number
    // early, so ${1}0 is a followed by 0, and in $1x the letter ends it.
    QTest::newRow("group 10 and a group and a digit") << "abcdefghij"
                                                      << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"
                                                      << "$10-${1}0-$1x"
                                                      << "j-a0-ax";
    // After C++ unescaping the replacement is two backslashes and two dollars. Each pair stands
    // for one literal character.
    QTest::newRow("literal backslash and dollar") << "x"
                                                  << "x"
                                                  << "\\\\$$"
                                                  << "\\$";
    // An \n in the replacement becomes CR LF, the line break used in the editor's text, not a lone
    // LF.
    QTest::newRow("a line break and a tab") << "a,b"
                                            << ","
                                            << "\\n\\t"
                                            << "a\r\n\tb";
    // Unlike a find, a replacement takes empty matches. The empty line after the last break gets
    // no prefix: the result ends with the break itself.
    QTest::newRow("at every line's start") << "one\r\ntwo\r\n"
                                           << "^"
                                           << "// "
                                           << "// one\r\n// two\r\n";
    // The group b took no part in the match, so $1 gives an empty string and not the characters
    // "$1".
    QTest::newRow("a group that took nothing") << "ac"
                                               << "a(b)?c"
                                               << "[$1]"
                                               << "[]";
}

void TestSearch::expressionReplaces() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, with);
    const QRegularExpression expression = search::expression(pattern, search::Exact);
    QList<search::Replacement> done;
    QTEST(search::replaceAll(text, expression, with, &done), "result");
    // Each row has at least one match, so the list of replacements must have been filled along
    // with the returned text.
    QVERIFY(!done.isEmpty());
}

void TestSearch::expressionsInTheWindows() {
    // With 正規表現 ticked: a find selects what the expression matched, a bad expression says what
    // is wrong (and finds nothing), and the replace window replaces with the groups, all as one
    // step of undo; unticked, the same string is found as written.
    MainFixture f;
    // The offsets checked below count from 0: id=12 is at 0, id=345 at 7, and a.b at 21, with CR
    // and LF counted as two.
    f.editor()->SetText("id=12; id=345;\r\nname=a.b");
    f.clickTool("ToolSarch");
    auto* find = f.m().findChild<SearchForm*>();
    QVERIFY(!find->Check2->isChecked());
    QCOMPARE(find->Check2->text(), QString("正規表現"));
    QTest::keyClicks(find->Text1, "id=([0-9]+)");
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QCOMPARE(f.prompter.texts(), QStringList{"文字列:\"id=([0-9]+)\"は見つかりませんでした。"});
    f.prompter.reset();
    // (On its box: the box takes clicks on itself and its text only.)
    QTest::mouseClick(find->Check2, Qt::LeftButton, {}, QPoint(8, find->Check2->height() / 2));
    QVERIFY(find->Expression);
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 0);
    QCOMPARE(f.editor()->SelLength(), 5);
    // The search goes on after the selected five characters, so it reaches the second id at 7,
    // whose match is one character longer.
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 7);
    QCOMPARE(f.editor()->SelLength(), 6);
    find->Text1->setText("id=(");
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.prompter.asked[0].title, QString("検索エラー"));
    // The pattern "id=(" has four characters and the group is still open at its end, so the place
    // reported is the fifth, counted from 1.
    QVERIFY2(f.prompter.asked[0].text.startsWith("正規表現に誤りがあります。\n") &&
                 f.prompter.asked[0].text.contains("(5 文字目)"),
             qPrintable(f.prompter.asked[0].text));
    QCOMPARE(f.editor()->SelStart(), 7);  // where it was
    f.prompter.reset();
    find->Text1->setText("a.b");
    find->Check2->setChecked(false);
    f.editor()->SetSelStart(0);
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 21);
    QTest::mouseClick(find->Cansels, Qt::LeftButton);

    f.clickTool("ToolSarchOn");
    auto* replace = f.m().findChild<SearchOnForm*>();
    replace->Check2->setChecked(true);
    QTest::keyClicks(replace->Text1, "([a-z]+)=([0-9a-z.]+)");
    QTest::keyClicks(replace->Text2, "$2 is \\1");
    f.editor()->SetSelStart(0);
    QTest::mouseClick(replace->Kenst, Qt::LeftButton);
    QCOMPARE(f.editor()->SelText(), QString("id=12"));
    // Replaces just the match selected by the find: group 2 is 12 and group 1 is id, which gives
    // "12 is id". The second id=345 stays.
    QTest::mouseClick(replace->Okika, Qt::LeftButton);
    QCOMPARE(f.editor()->Text(), QString("12 is id; id=345;\r\nname=a.b"));
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    QTest::mouseClick(replace->Allh, Qt::LeftButton);
    QCOMPARE(f.editor()->Text(), QString("12 is id; 345 is id;\r\na.b is name"));
    QCOMPARE(f.prompter.texts().last(), QString("全て置換しました。"));
    // Undoes both replacements made by the replace-all together, but not the single replacement
    // before it, which is a step of its own.
    f.editor()->EditUndo();
    QCOMPARE(f.editor()->Text(), QString("12 is id; id=345;\r\nname=a.b"));
    // Every line's start: a replacement that is no match of characters.
    replace->Text1->setText("^");
    replace->Text2->setText("> ");
    QTest::mouseClick(replace->Allh, Qt::LeftButton);
    QCOMPARE(f.editor()->Text(), QString("> 12 is id; id=345;\r\n> name=a.b"));
}

void TestSearch::everyOccurrenceInViewIsMarked() {
    // After a find, every occurrence in view is marked under the text (the one found too) until
    // the text or the find changes; far down, occurrences are marked once they are shown.
    MainFixture f;
    QStringList lines;
    for (int i = 0; i < 400; ++i) {
        lines << QString("line %1 needle and %2").arg(i).arg(i % 2 ? "needle" : "hay");
    }
    f.editor()->SetText(lines.join("\r\n"));
    f.clickTool("ToolSarch");
    auto* find = f.m().findChild<SearchForm*>();
    // Typed in capitals, while the text is in small letters: the window ignores case unless told
    // otherwise.
    QTest::keyClicks(find->Text1, "NEEDLE");
    QVERIFY(!f.editor()->HasMarks());
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QVERIFY(f.editor()->HasMarks());
    RichTextControl* editor = f.editor();
    // Reads the mark from a picture of the viewport, so what is checked is what gets painted. A
    // position outside the viewport counts as unmarked.
    const auto markedAt = [&](int position) {
        // The pixel of the mark's colour beside the start of the occurrence.
        QTextCursor at(editor->document());
        // Positions in the text count a line break as CR and LF, while a QTextCursor counts it as
        // one, so the position has to be converted first.
        at.setPosition(editor->toQtPosition(position));
        const QRect row = editor->cursorRect(at);
        const QImage shown = editor->viewport()->grab().toImage();
        const QPoint p(row.left() + 2, row.top() + 1);
        if (!shown.rect().contains(p)) {
            return false;
        }
        const QColor pixel(shown.pixel(p));
        return pixel.red() > 200 && pixel.green() > 150 && pixel.blue() < 120;
    };
    const QString text = editor->Text();
    const int second = int(text.indexOf("needle", text.indexOf("needle") + 1));
    const int third = int(text.indexOf("needle", second + 1));
    QVERIFY(markedAt(second));
    QVERIFY(markedAt(third));
    QVERIFY(!markedAt(int(text.indexOf("hay"))));
    const int far = int(text.indexOf("line 390 needle"));
    editor->SetSelStart(far);
    QApplication::processEvents();
    QVERIFY(markedAt(far + 9));
    // The find changed: no marks.
    QTest::keyClick(find->Text1, Qt::Key_A);
    QVERIFY(!editor->HasMarks());
    QVERIFY(!markedAt(far + 9));
    QTest::keyClick(find->Text1, Qt::Key_Backspace);
    QTest::keyClick(find->Text1, Qt::Key_Return);
    QVERIFY(editor->HasMarks());
    // The text changed: none either.
    editor->SetSelText("x");
    QVERIFY(!editor->HasMarks());
}

void TestSearch::findWindow() {
    MainFixture f;
    f.editor()->SetText("abcabc");
    f.clickTool("ToolSarch");
    auto* window = f.m().findChild<SearchForm*>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QString(" 検 索"));
    QCOMPARE(f.panel(5), QString("検索フォームを表示しました。"));
    // With an empty string there is nothing to look for, so the button stays disabled until
    // something is typed.
    QVERIFY(!window->Kenst->isEnabled());
    QVERIFY(window->Downward->isChecked());
    QCOMPARE(window->CompareMode, 1);
    QTest::keyClicks(window->Text1, "abc");
    QVERIFY(window->Kenst->isEnabled());
    // Enter presses the default button.
    QTest::keyClick(window->Text1, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 0);
    QCOMPARE(f.editor()->SelLength(), 3);
    QTest::keyClick(window->Text1, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 3);
    // FoundPos is 1-based while SelStart is 0-based, so the same match is 4 in one and 3 in the
    // other.
    QCOMPARE(window->FoundPos, 4);
    QTest::mouseClick(window->Kenst, Qt::LeftButton);
    // A failed find sets FoundPos to 0 but leaves the editor's selection on the last match.
    QCOMPARE(window->FoundPos, 0);
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.prompter.asked[0].text, QString("文字列:\"abc\"は見つかりませんでした。"));
    QCOMPARE(f.prompter.asked[0].title, QString("検索エラー"));
    QCOMPARE(f.prompter.asked[0].icon, Prompter::Icon::None);
    QCOMPARE(f.editor()->SelStart(), 3);
    // The cancel button empties the string and closes; reopening starts afresh.
    QTest::mouseClick(window->Cansels, Qt::LeftButton);
    QCOMPARE(f.panel(5), QString("検索フォームを非表示にしました。"));
    // The window can outlive the click until the event loop has run, so this waits for it to go.
    // Otherwise the lookup after reopening could return the old one.
    QTRY_VERIFY(!f.m().findChild<SearchForm*>());
    f.choose("Searching");
    window = f.m().findChild<SearchForm*>();
    QVERIFY(window->Text1->text().isEmpty());
    QVERIFY(window->Downward->isChecked());
    QVERIFY(!window->Check1->isChecked());
    // The toggle closes it again.
    f.choose("Searching");
    QCOMPARE(f.panel(5), QString("検索フォームを非表示にしました。"));
}

void TestSearch::findWindowUpwardAndCase() {
    MainFixture f;
    // From 0, b is at 3, ABC at 5 and abc at 9, and the text ends at 12.
    f.editor()->SetText("a\r\nb ABC abc");
    f.choose("Searching");
    auto* window = f.m().findChild<SearchForm*>();
    window->Text1->setText("b");
    window->Search();
    QCOMPARE(f.editor()->SelStart(), 3);
    window->Text1->setText("abc");
    QTest::mouseClick(window->Check1, Qt::LeftButton);
    // Ticking the box means case is kept, which is mode 0. Unticked, the default, is mode 1.
    QCOMPARE(window->CompareMode, 0);
    f.editor()->SetSelStart(f.editor()->TextLength());
    QTest::mouseClick(window->Upward, Qt::LeftButton);
    window->Search();
    QCOMPARE(window->FoundPos, 0);  // ends at the caret
    f.editor()->SetSelStart(0);
    QTest::mouseClick(window->Downward, Qt::LeftButton);
    window->Search();
    // Keeping case passes over ABC at 5. With the box unticked again, below, the same search from
    // 0 stops there.
    QCOMPARE(f.editor()->SelStart(), 9);
    QTest::mouseClick(window->Check1, Qt::LeftButton);
    QCOMPARE(window->CompareMode, 1);
    f.editor()->SetSelStart(0);
    window->Search();
    QCOMPARE(f.editor()->SelStart(), 5);
    // With no document open the button only beeps.
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.active()->close();
    QVERIFY(!f.active());
    window->Search();
    // Counts all beeps since the fixture was made, so the failed find above, which showed a
    // message, did not beep.
    QCOMPARE(f.prompter.beeps, 1);
}

void TestSearch::replaceWindow() {
    MainFixture f;
    f.editor()->SetText("abcabc");
    f.clickTool("ToolSarchOn");
    auto* window = f.m().findChild<SearchOnForm*>();
    QCOMPARE(window->windowTitle(), QString(" 置 換"));
    QCOMPARE(f.panel(5), QString("置換フォームを表示しました。"));
    QTest::keyClicks(window->Text1, "abc");
    // The replacement must not be empty.
    QVERIFY(!window->Kenst->isEnabled());
    QVERIFY(!window->Allh->isEnabled());
    QTest::keyClicks(window->Text2, "xy");
    QVERIFY(window->Kenst->isEnabled());
    QVERIFY(window->Allh->isEnabled());
    // The button for a single replacement works on a match already selected, so it waits for a
    // find and is disabled again once used.
    QVERIFY(!window->Okika->isEnabled());
    QTest::keyClick(window->Text2, Qt::Key_Return);
    QCOMPARE(f.editor()->SelStart(), 0);
    QCOMPARE(f.editor()->SelLength(), 3);
    QVERIFY(window->Okika->isEnabled());
    QTest::mouseClick(window->Okika, Qt::LeftButton);
    QCOMPARE(f.editor()->Text(), QString("xyabc"));
    QCOMPARE(f.editor()->SelStart(), 0);
    // The inserted xy is left selected, so the next find starts after it, at 0 + 2 + 1 = 3, and
    // does not look into the replacement.
    QCOMPARE(f.editor()->SelLength(), 2);
    QVERIFY(!window->Okika->isEnabled());
    QTest::mouseClick(window->Kenst, Qt::LeftButton);
    QCOMPARE(f.editor()->SelStart(), 2);
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QTest::mouseClick(window->Cansels, Qt::LeftButton);
    QCOMPARE(f.panel(5), QString("置換フォームを非表示にしました。"));
}

void TestSearch::replaceWindowTabsInTheOrderSeen() {
    // Tab from the first field: the field below it, the check box below that, then the buttons
    // that can be pressed, from the top (置換 waits for a find).
    MainFixture f;
    f.editor()->SetText("abcabc");
    f.clickTool("ToolSarchOn");
    auto* window = f.m().findChild<SearchOnForm*>();
    QTest::keyClicks(window->Text1, "abc");
    QTest::keyClicks(window->Text2, "xy");
    window->Text1->setFocus();
    QList<QWidget*> visited;
    // Six fields and buttons besides the first can take the focus, so the seventh Tab comes back
    // to it. The disabled button is passed over.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        visited << window->focusWidget();
    }
    const QList<QWidget*> seen{window->Text2, window->Check1,  window->Check2, window->Kenst,
                               window->Allh,  window->Cansels, window->Text1};
    QCOMPARE(visited, seen);
}

void TestSearch::goToALineByItsNumber() {
    // 検索 > 行へ移動 asks for a number from 1 to the last line, the caret's line offered, and
    // puts the caret at the start of the line given; a cancel moves nothing. In a file's lines
    // held in groups too.
    MainFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    QByteArray bytes;
    for (int i = 1; i <= 300; ++i) {
        bytes += "line " + QByteArray::number(i) + "\r\n";
    }
    writeBytes(path, bytes);
    f.open(path);
    QCOMPARE(f.editor()->LineFromPosition(f.editor()->TextLength()), 300);
    // The first two lines take 8 characters each with their breaks, so 20 characters in is within
    // the third line, and 3 is the number offered.
    f.editor()->SetSelStart(f.editor()->toProgramPosition(0) + 20);
    f.prompter.numbers.enqueue(123);
    f.choose("GoToLine");
    const auto& asked = f.prompter.asked.last();
    QCOMPARE(asked.kind, QString("number"));
    QCOMPARE(asked.title, QString("行へ移動"));
    QCOMPARE(asked.text, QString("移動する行の番号 (1～301):"));
    QCOMPARE(asked.items, (QStringList{"1", "301", "3"}));
    QCOMPARE(f.editor()->LineFromPosition(f.editor()->SelStart()), 122);
    QCOMPARE(f.editor()->SelLength(), 0);
    QCOMPARE(f.editor()->Text().mid(f.editor()->SelStart(), 10), QString("line 123\r\n"));
    QCOMPARE(f.panel(5), QString("123 行目へ移動しました。"));
    f.choose("GoToLine");  // no number given: cancelled
    QCOMPARE(f.editor()->LineFromPosition(f.editor()->SelStart()), 122);
    f.prompter.numbers.enqueue(301);
    f.choose("GoToLine");
    QCOMPARE(f.editor()->SelStart(), f.editor()->TextLength());
}

void TestSearch::theNumberAskedForByKeyboard() {
    // The real dialog: the number typed over the one offered, Enter gives it; Escape cancels.
    QtPrompter prompter;
    // askNumber does not return until its dialog closes, so the keys are queued beforehand and run
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QWidget* field = dialog->focusWidget();
        QVERIFY(field);
        // Selects the number offered, so that 42 replaces the 7 and is not added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "42");
        QTest::keyClick(field, Qt::Key_Return);
    });
    int value = 7;
    QVERIFY(prompter.askNumber(nullptr, "移動する行の番号 (1～100):", "行へ移動", 1, 100, &value));
    QCOMPARE(value, 42);
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QVERIFY(!prompter.askNumber(nullptr, "移動する行の番号 (1～100):", "行へ移動", 1, 100, &value));
    // A cancelled dialog leaves the caller's number as it was.
    QCOMPARE(value, 42);
}

void TestSearch::replaceAllInTheDocument() {
    MainFixture f;
    f.editor()->SetText("banana\r\nBANANA");
    f.choose("SearchOn");
    auto* window = f.m().findChild<SearchOnForm*>();
    window->Text1->setText("a");
    window->Text2->setText("o");
    // Only before the caret: nothing to replace.
    f.editor()->SetSelStart(f.editor()->TextLength());
    window->ReplaceAll();
    // The search for a first match starts at the caret, and none follows it, so nothing is
    // replaced although the text has several.
    QCOMPARE(f.prompter.asked.last().text, QString("文字列:aは見つかりませんでした。"));
    QCOMPARE(f.prompter.asked.last().title, QString("置換エラー"));
    QCOMPARE(f.editor()->Text(), QString("banana\r\nBANANA"));
    // Before the last occurrence: every occurrence, also those before the caret.
    f.editor()->SetSelStart(3);
    f.editor()->SetSelBold(true);
    f.choose("Locks");
    QTest::mouseClick(window->Allh, Qt::LeftButton);
    // Case is ignored when matching, so A is replaced as well, by the small o exactly as typed.
    // The other capitals stay.
    QCOMPARE(f.editor()->Text(), QString("bonono\r\nBoNoNo"));
    QCOMPARE(f.prompter.asked.last().text, QString("全て置換しました。"));
    QCOMPARE(f.prompter.asked.last().title, QString("完了"));
    f.editor()->SetSelStart(0);
    // Replacing one letter by one keeps the length, so 14 characters, CR and LF included, are
    // still the whole text.
    f.editor()->SetSelLength(14);
    QCOMPARE(f.editor()->SelBold(), std::optional<bool>(false));
    // One step of undo takes it all back.
    f.choose("Locks");
    // Here it is the Redo choice that takes the change back: the text returns to what it was
    // before the replacement.
    f.choose("Redo");
    QCOMPARE(f.editor()->Text(), QString("banana\r\nBANANA"));
}

// Two windows with four ways to close each make eight rows, named like "replace, Esc".
void TestSearch::everyCloseReportsOnce_data() {
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("how");
    for (const bool replace : {false, true}) {
        for (const char* how : {"button", "frame", "Esc", "menu"}) {
            QTest::addRow("%s, %s", replace ? "replace" : "find", how) << replace << how;
        }
    }
}

void TestSearch::everyCloseReportsOnce() {
    QFETCH(bool, replace);
    QFETCH(QString, how);
    MainFixture f;
    f.editor()->SetText("abc");
    f.choose(replace ? "SearchOn" : "Searching");
    // The two form pointers have no common type of their own, so one is cast to the base class to
    // let the conditional compile.
    SearchWindow* window = replace ? static_cast<SearchWindow*>(f.m().findChild<SearchOnForm*>())
                                   : f.m().findChild<SearchForm*>();
    QVERIFY(window);
    const QString hidden = replace ? QString("置換フォームを非表示にしました。")
                                   : QString("検索フォームを非表示にしました。");
    // Opening the window wrote to this panel. Emptying it first makes sure that the message
    // checked below comes from the close.
    f.m().setPanel(5, QString());
    if (how == "button") {
        QTest::mouseClick(window->Cansels, Qt::LeftButton);
    } else if (how == "frame") {
        window->close();
    } else if (how == "Esc") {
        QTest::keyClick(window->Text1, Qt::Key_Escape);
    } else {
        // Choosing the same menu item while the window is open closes it.
        f.choose(replace ? "SearchOn" : "Searching");
    }
    QCOMPARE(f.panel(5), hidden);
    // Nothing writes it again later, and the window is gone.
    f.m().setPanel(5, "later");
    // Waits until the window has been destroyed, with other words in the panel. A second report,
    // made during the destruction, would overwrite them.
    QTRY_VERIFY(!f.m().findChild<SearchWindow*>());
    QCOMPARE(f.panel(5), QString("later"));
    // The menu shows it again, afresh.
    f.choose(replace ? "SearchOn" : "Searching");
    QVERIFY(f.m().findChild<SearchWindow*>());
    QVERIFY(f.panel(5) != hidden);
}

void TestSearch::screenReadersNameAndToggle() {
    MainFixture f;
    f.editor()->SetText("abc");
    f.choose("SearchOn");
    auto* window = f.m().findChild<SearchOnForm*>();
    QVERIFY(window);
    // Asks for the name as a screen reader would. Without an accessible interface it is empty, so
    // the comparison fails and no null pointer is used.
    const auto name = [](QObject* o) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(window->Text1), QString("検索する文字列:"));
    QCOMPARE(name(window->Text2), QString("置換後の文字列:"));
    QVERIFY(!name(window->Check1).isEmpty());
    // The toggle action does what a click does.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window->Check1);
    QVERIFY(box && box->actionInterface());
    QCOMPARE(window->CompareMode, 1);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(window->Check1->isChecked());
    // The mode has to follow the box when it is toggled this way too, or the box would show one
    // thing and the search do another.
    QCOMPARE(window->CompareMode, 0);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(window->CompareMode, 1);
}

ZEPHALT_TEST_MAIN(TestSearch)
#include "tst_search.moc"
