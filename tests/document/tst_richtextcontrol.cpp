#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "document/RichTextControl.h"

class TestRichTextControl : public QObject {
    Q_OBJECT
private slots:
    void textUsesCrLf_data();
    void textUsesCrLf();
    void selectionInProgramPositions_data();
    void selectionInProgramPositions();
    void selTextAppendsInOrder();
    void lineFromPositionWithoutWrap_data();
    void lineFromPositionWithoutWrap();
    void lineFromPositionCountsWrappedRows();
    void attributesReportMixed();
    void formattingDoesNotChangeText();
    void lockStopsUserEditsOnly();
    void shiftEnterMakesAnOrdinaryBreak();
    void pastedHtmlBreaksBecomeLines();
    void ownFontIsTheJapaneseFace();
    void cachedTextFollowsEveryChange();
};

void TestRichTextControl::textUsesCrLf_data() {
    QTest::addColumn<QString>("assigned");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("one line") << "abc"
                              << "abc" << 3;
    QTest::newRow("crlf") << "a\r\nb"
                          << "a\r\nb" << 4;
    QTest::newRow("lf and cr alone") << "a\nb\rc"
                                     << "a\r\nb\r\nc" << 7;
    QTest::newRow("final break") << "a\r\n"
                                 << "a\r\n"
                                 << 3;
    QTest::newRow("japanese") << "日本語\r\nテキスト"
                              << "日本語\r\nテキスト" << 9;
    QTest::newRow("no-break space kept") << QString("a\u00a0b") << QString("a\u00a0b") << 3;
}

void TestRichTextControl::textUsesCrLf() {
    QFETCH(QString, assigned);
    QFETCH(QString, text);
    QFETCH(int, length);
    RichTextControl control;
    control.SetText(assigned);
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.TextLength(), length);
    QCOMPARE(control.IsEmpty(), length == 0);
}

void TestRichTextControl::selectionInProgramPositions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("selText");
    // The letter b after "a" and a line break is at 0-based position 3.
    QTest::newRow("after a break") << "a\r\nb" << 3 << 1 << 3 << 1 << "b";
    QTest::newRow("over a break") << "a\r\nb" << 0 << 4 << 0 << 4 << "a\r\nb";
    QTest::newRow("the break alone") << "a\r\nb" << 1 << 2 << 1 << 2 << "\r\n";
    // Inside "\r\n" there is no place for the caret: it stays before the break.
    QTest::newRow("inside a break") << "a\r\nb" << 2 << 0 << 1 << 0 << "";
    QTest::newRow("third line") << "ab\r\ncd\r\nef" << 8 << 2 << 8 << 2 << "ef";
    QTest::newRow("past the end") << "abc" << 10 << 5 << 3 << 0 << "";
    QTest::newRow("length past the end") << "abc" << 1 << 99 << 1 << 2 << "bc";
    QTest::newRow("whole text") << "x\r\n\r\ny" << 0 << 6 << 0 << 6 << "x\r\n\r\ny";
}

void TestRichTextControl::selectionInProgramPositions() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    RichTextControl control;
    control.SetText(text);
    control.SetSelStart(start);
    control.SetSelLength(length);
    QTEST(control.SelStart(), "selStart");
    QTEST(control.SelLength(), "selLength");
    QTEST(control.SelText(), "selText");
}

void TestRichTextControl::selTextAppendsInOrder() {
    RichTextControl control;
    QSignalSpy changes(&control, &RichTextControl::Change);
    control.SetText("head\r\n");
    control.SetSelStart(control.TextLength());
    control.SetSelText("one\r\n");
    control.SetSelText("two\r\n");
    QCOMPARE(control.Text(), QString("head\r\none\r\ntwo\r\n"));
    QCOMPARE(control.SelStart(), control.TextLength());
    QVERIFY(changes.count() >= 3);
    // Replacing a selection.
    control.SetSelStart(6);
    control.SetSelLength(3);
    control.SetSelText("ONE");
    QCOMPARE(control.Text(), QString("head\r\nONE\r\ntwo\r\n"));
}

void TestRichTextControl::lineFromPositionWithoutWrap_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("line");
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("end of two lines") << "a\r\nb" << 4 << 1;
    QTest::newRow("end after final break") << "a\r\nb\r\n" << 6 << 2;
    QTest::newRow("on the break") << "a\r\nb" << 1 << 0;
    QTest::newRow("start of line 3") << "a\r\nb\r\nc" << 6 << 2;
}

void TestRichTextControl::lineFromPositionWithoutWrap() {
    QFETCH(QString, text);
    QFETCH(int, position);
    RichTextControl control;
    control.SetText(text);
    QTEST(control.LineFromPosition(position), "line");
}

void TestRichTextControl::lineFromPositionCountsWrappedRows() {
    RichTextControl control;
    control.resize(200, 300);
    control.show();
    const QString longLine = QString("word ").repeated(60);
    control.SetText(longLine + "\r\nshort");
    const int end = control.TextLength();
    QCOMPARE(control.LineFromPosition(end), 1);
    control.SetRightMargin(0);
    QApplication::processEvents();
    const int rows = control.document()->firstBlock().layout()->lineCount();
    QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
    QCOMPARE(control.LineFromPosition(end), rows);
    QCOMPARE(control.LineFromPosition(0), 0);
    // Typing into the wrapped paragraph keeps the count exact.
    control.SetSelStart(0);
    control.SetSelText(QString("more ").repeated(40));
    QApplication::processEvents();
    const int moreRows = control.document()->firstBlock().layout()->lineCount();
    QVERIFY(moreRows > rows);
    QCOMPARE(control.LineFromPosition(control.TextLength()), moreRows);
    control.SetRightMargin(RichTextControl::kNoWrapMargin);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 1);
}

void TestRichTextControl::attributesReportMixed() {
    RichTextControl control;
    control.SetText("plain bold");
    control.SetSelStart(6);
    control.SetSelLength(4);
    control.SetSelBold(true);
    control.SetSelColor(Qt::red);
    control.SetSelFontSize(12);
    QCOMPARE(control.SelBold(), std::optional<bool>(true));
    QCOMPARE(control.SelColor(), std::optional<QColor>(QColor(Qt::red)));
    QCOMPARE(control.SelFontSize(), std::optional<double>(12));
    control.SetSelStart(0);
    control.SetSelLength(10);
    QCOMPARE(control.SelBold(), std::nullopt);
    QCOMPARE(control.SelColor(), std::nullopt);
    QCOMPARE(control.SelFontSize(), std::nullopt);
    QCOMPARE(control.SelItalic(), std::optional<bool>(false));
    QCOMPARE(control.SelFontName(), std::optional<QString>(control.Font().family()));
    control.SetSelStart(0);
    control.SetSelLength(5);
    QCOMPARE(control.SelBold(), std::optional<bool>(false));
    control.SetSelFontName("IPAGothic");
    QCOMPARE(control.SelFontName(), std::optional<QString>("IPAGothic"));
    control.SetSelStrikeThru(true);
    control.SetSelUnderline(true);
    QCOMPARE(control.SelStrikeThru(), std::optional<bool>(true));
    QCOMPARE(control.SelUnderline(), std::optional<bool>(true));
}

void TestRichTextControl::formattingDoesNotChangeText() {
    RichTextControl control;
    control.SetText("abc\r\ndef");
    control.SetSelStart(0);
    control.SetSelLength(8);
    control.SetSelItalic(true);
    QCOMPARE(control.Text(), QString("abc\r\ndef"));
}

void TestRichTextControl::lockStopsUserEditsOnly() {
    RichTextControl control;
    control.show();
    control.setFocus();
    control.SetText("abc");
    control.SetLocked(true);
    QVERIFY(control.Locked());
    control.SetSelStart(3);
    QTest::keyClicks(&control, "xyz");
    QTest::keyClick(&control, Qt::Key_Backspace);
    QCOMPARE(control.Text(), QString("abc"));
    control.SetSelStart(0);
    control.SetSelLength(1);
    control.EditCut();
    control.EditDelete();
    control.EditPaste();
    control.EditUndo();
    QTest::keyClick(&control, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(control.Text(), QString("abc"));
    control.EditCopy();
    QCOMPARE(QApplication::clipboard()->text(), QString("a"));
    // The program still edits a locked control.
    control.SetSelText("A");
    QCOMPARE(control.Text(), QString("Abc"));
    control.SetLocked(false);
    control.SetSelStart(3);
    QTest::keyClicks(&control, "d");
    QCOMPARE(control.Text(), QString("Abcd"));
}

void TestRichTextControl::shiftEnterMakesAnOrdinaryBreak() {
    RichTextControl control;
    control.show();
    control.setFocus();
    QTest::keyClicks(&control, "a");
    QTest::keyClick(&control, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&control, "b");
    QCOMPARE(control.Text(), QString("a\r\nb"));
    QCOMPARE(control.document()->blockCount(), 2);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 1);
}

void TestRichTextControl::pastedHtmlBreaksBecomeLines() {
    RichTextControl control;
    control.show();
    auto* data = new QMimeData;
    data->setHtml("<b>one</b><br>two<br>three");
    data->setText("one\ntwo\nthree");
    QApplication::clipboard()->setMimeData(data);
    control.EditPaste();
    QCOMPARE(control.Text(), QString("one\r\ntwo\r\nthree"));
    QCOMPARE(control.document()->blockCount(), 3);
}

void TestRichTextControl::ownFontIsTheJapaneseFace() {
    RichTextControl control;
    QCOMPARE(control.Font().family(), QString("ＭＳ Ｐゴシック"));
    QCOMPARE(control.Font().pointSize(), 9);
    QVERIFY(control.Font().families().contains("IPAPGothic"));
    QCOMPARE(QFontInfo(control.Font()).family(), QString("IPAPGothic"));
}

void TestRichTextControl::cachedTextFollowsEveryChange() {
    RichTextControl control;
    control.show();
    control.setFocus();
    control.SetText("ab");
    QCOMPARE(control.CachedText(), QString("ab"));
    control.SetSelStart(2);
    QTest::keyClicks(&control, "X");
    QCOMPARE(control.CachedText(), QString("abX"));
    QCOMPARE(control.CachedFoldedText(), QString("abx"));
    // Undo and a different edit of the same length: the document's revision is the same again.
    control.EditUndo();
    control.SetSelStart(2);
    QTest::keyClicks(&control, "Y");
    QCOMPARE(control.Text(), QString("abY"));
    QCOMPARE(control.CachedText(), QString("abY"));
    QCOMPARE(control.CachedFoldedText(), QString("aby"));
}

QTEST_MAIN(TestRichTextControl)
#include "tst_richtextcontrol.moc"
