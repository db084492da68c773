#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include "../support/TestHome.h"
#include "document/LineNumberGutter.h"
#include "document/ParagraphLayout.h"
#include "document/RichTextControl.h"
#include "document/SavedText.h"
#include "document/SyntaxColours.h"
#include "files/rtf/Rtf.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"

namespace {
// A text of many lines, some long enough to wrap, numbered so that every line differs.
QString manyLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("行 %1 ").arg(i);
        text += QString("折り返す語 ").repeated(i % 7 == 0 ? 30 : 1);
        if (i + 1 < count) {
            text += "\r\n";
        }
    }
    return text;
}

// The rows every block needs at the control's width, laid out apart from the control.
int rowsAtWidth(const RichTextControl& control) {
    // The rows of each line laid out whole, as one block (its pieces joined).
    const QTextDocument* document = control.document();
    const qreal width = control.viewport()->width() - 2 * document->documentMargin();
    int rows = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        QList<QTextLayout::FormatRange> formats = block.textFormats();
        while (paragraphs::continues(block.next())) {
            block = block.next();
            for (QTextLayout::FormatRange range : block.textFormats()) {
                range.start += int(text.size());
                formats << range;
            }
            text += block.text();
        }
        QTextLayout layout(text, document->defaultFont());
        layout.setFormats(formats);
        layout.setTextOption(document->defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++rows;
        }
        layout.endLayout();
    }
    return rows;
}

// One line of a minified script, some 30 000 characters: statements, Japanese strings, an emoji
// (a surrogate pair), a letter with a combining mark, and a stretch with no place to break.
QString minifiedLine() {
    QString line;
    for (int i = 0; line.size() < 30000; ++i) {
        line += QStringLiteral("var a%1=\"日本語%1\";").arg(i);
        if (i % 50 == 0) {
            line += QStringLiteral("x\U0001F600e\u0301");
        }
        if (i == 400) {
            line += QString(700, u'z');
        }
    }
    return line;
}

// The blocks of a document, each no longer than a piece and no piece split inside a character,
// and the layout's index of the pieces as the blocks say.
void verifyPieces(const QTextDocument& document) {
    std::vector<int> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (paragraphs::continues(block)) {
            starts.push_back(block.position());
        }
        const QString text = block.text();
        QVERIFY2(text.size() <= paragraphs::kPiece * 2, qPrintable(QString::number(text.size())));
        if (paragraphs::continues(block) && !text.isEmpty()) {
            QVERIFY(!text.front().isLowSurrogate() && !text.front().isMark());
        }
    }
    const auto* layout = qobject_cast<const ParagraphLayout*>(document.documentLayout());
    QVERIFY(layout && layout->pieces().starts() == starts);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The control shown at 500 by 300 and the file read into it as plain text.
bool showsFile(RichTextControl& control, const QString& path) {
    control.resize(500, 300);
    control.show();
    return QTest::qWaitForWindowExposed(&control) && control.FillFromFile(path, 1).ok;
}

// The bytes written at path, and read back into the control as plain text.
bool readFile(RichTextControl& control, const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           control.FillFromFile(path, 1).ok;
}

struct Edit {
    int start;
    int length;
    QString text;
};

// Lines of every length up to past a group's bound, empty ones among them, without a final
// break; as the program's text.
QString shortLines() {
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        lines << (i % 17 == 0
                      ? QString()
                      : QStringLiteral("%1行目 ").arg(i) + QString("abc語").repeated(i % 23));
    }
    lines[150] = QString("x").repeated(int(linegroups::kCharacters) + 10);
    return lines.join("\r\n");
}

// The position where line n of a program's text starts.
int lineStart(const QString& text, int n) {
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf("\r\n", at) + 2;
    }
    return int(at);
}
}  // namespace
Q_DECLARE_METATYPE(QList<Edit>)

class TestRichTextControl : public QObject {
    Q_OBJECT
private slots:
    void shapedGlyphsStayNearTheView_data();
    void shapedGlyphsStayNearTheView();
    void preeditIsMarkedWhole_data();
    void preeditIsMarkedWhole();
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
    void snapshotTextFollowsEveryChange();
    void largeTextIsLaidOutWhereShown();
    void wrappedRowsFollowResizes();
    void paragraphsKeepTheirAlignment();
    void copiedFormatsPasteBack();
    void pastedRichTextIsPlainLines_data();
    void pastedRichTextIsPlainLines();
    void referenceComparesEditedLines_data();
    void referenceComparesEditedLines();
    // Long paragraphs, held in pieces.
    void longParagraphsCutWhereAReaderWould();
    void longParagraphIsOneLine_data();
    void longParagraphIsOneLine();
    void piecesAreNoCharacterToKeys();
    void editsAtPiecesKeepTheText();
    void longLinesRoundTripThroughFiles();
    void wrappedLongParagraphCountsRows();
    void aLongLineOpensWhileWrapping();
    void lineNumbersStandAtTheirLinesFirstRows();
    void coloursFollowTheText();
    void coloursKeepTheInputMethodsText();
    void zoomShowsTheTextLargerOnly();
    void blanksAreMarkedWhereTheyAre();
    void replaceAllInAHugeDocumentIsOneUndo();
    void largeFilesShowAsTheyComeIn_data();
    void largeFilesShowAsTheyComeIn();
    // Short lines of a file, held in groups.
    void groupedLinesAreLines_data();
    void groupedLinesAreLines();
    void groupedLinesTakeKeysAsLines();
    void groupsKeepHowTheFileSpelledItsLines();
    void aSeparatorOfTheFileStaysACharacter();
    void wrappedGroupsCountRows();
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
    // A face this machine lacks is kept by name (and written by name), shown as the fallback.
    control.SetSelFontName("ＭＳ 明朝");
    QCOMPARE(control.SelFontName(), std::optional<QString>("ＭＳ 明朝"));
    QCOMPARE(QFontInfo(control.textCursor().charFormat().font()).family(), QString("IPAPGothic"));
    QVERIFY(rtf::write(*control.document()).contains("\\'82l\\'82r \\'96\\'be\\'92\\'a9;"));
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
    // Folded in the background: not ready at first, then the text as it is; a change before it
    // is ready drops it, and the next ask folds the new text.
    control.SetText(QString("ÄbC").repeated(100000));
    QVERIFY(!control.ReadyFoldedText());
    QTRY_VERIFY(control.ReadyFoldedText());
    QCOMPARE(*control.ReadyFoldedText(), QString("äbc").repeated(100000));
    control.SetSelStart(0);
    QTest::keyClicks(&control, "Z");
    QVERIFY(!control.ReadyFoldedText());
    QTest::keyClicks(&control, "Z");  // while the text before is folded
    QVERIFY(!control.ReadyFoldedText() || control.ReadyFoldedText()->startsWith("zzä"));
    QTRY_VERIFY(control.ReadyFoldedText());
    QCOMPARE(control.ReadyFoldedText()->left(4), QString("zzäb"));
}

void TestRichTextControl::snapshotTextFollowsEveryChange() {
    // The snapshot's text, kept by block and joined, and its runs of formatting: the document's
    // raw text and RTF after every edit of a random run (typing, breaks, deletions across groups
    // and pieces, bold, undo and redo).
    QTemporaryDir dir;
    const QString path = dir.filePath("mixed.txt");
    QByteArray bytes;
    for (int i = 0; i < 40; ++i) {
        bytes += "line " + QByteArray::number(i) + "\n";
    }
    bytes += QByteArray("piece; ").repeated(200) + "\n";
    for (int i = 40; i < 80; ++i) {
        bytes += "行 " + QByteArray::number(i) + "\n";
    }
    writeFile(path, bytes);
    RichTextControl control(nullptr, TextSizes{3, 16, 400, 150});
    QVERIFY(showsFile(control, path));
    QCOMPARE(SnapshotText::join(control.SnapshotParts()), positions::rawText(*control.document()));
    // (And one that keeps nothing, as for a document too large to keep a second copy of.)
    SnapshotText keepsNothing(0);
    keepsNothing.follow(control.document());
    QRandomGenerator random(7);
    const QStringList typed{"x", "日本", "\r\n", "a\r\nb\r\nc", QString("long ").repeated(120)};
    for (int step = 0; step < 300; ++step) {
        const int length = control.TextLength();
        const int at = int(random.bounded(length + 1));
        switch (random.bounded(6)) {
            case 0:
            case 1:
                control.SetSelStart(at);
                control.SetSelText(typed[random.bounded(typed.size())]);
                break;
            case 5:
                control.SetSelStart(at);
                control.SetSelLength(int(random.bounded(std::min(length - at, 30) + 1)));
                control.SetSelBold(true);
                break;
            case 2:
                control.SetSelStart(at);
                control.SetSelLength(int(random.bounded(std::min(length - at, 400) + 1)));
                control.SetSelText(QString());
                break;
            case 3:
                control.undo();
                break;
            default:
                control.redo();
                break;
        }
        if (step % 3 == 0 || step > 290) {
            QCOMPARE(SnapshotText::join(control.SnapshotParts()),
                     positions::rawText(*control.document()));
            QCOMPARE(rtf::write(control.SnapshotRuns(), control.Font()),
                     rtf::write(*control.document(), control.Font()));
            QCOMPARE(SnapshotText::join(keepsNothing.parts()),
                     positions::rawText(*control.document()));
            QCOMPARE(rtf::write(keepsNothing.runs(), control.Font()),
                     rtf::write(*control.document(), control.Font()));
        }
    }
}

void TestRichTextControl::largeTextIsLaidOutWhereShown() {
    RichTextControl control;
    control.resize(400, 300);
    control.show();
    const int lines = 200000;
    control.SetText(manyLines(lines));
    QApplication::processEvents();
    // A caret and a selection far down: the right text, the right line, on screen.
    const QTextBlock target = control.document()->findBlockByNumber(150000);
    const int start = control.toProgramPosition(target.position()) + 2;
    control.SetSelStart(start);
    control.SetSelLength(6);
    QApplication::processEvents();
    QCOMPARE(control.SelText(), target.text().mid(2, 6));
    QCOMPARE(control.LineFromPosition(control.SelStart()), 150000);
    QVERIFY(control.viewport()->rect().contains(control.cursorRect()));
    QVERIFY(qAbs(control.cursorForPosition(QPoint(5, 5)).blockNumber() - 150000) < 50);
    // Only what was shown is laid out: not the blocks in between, nor those after the view.
    QCOMPARE(control.document()->findBlockByNumber(75000).layout()->lineCount(), 0);
    QCOMPARE(control.document()->findBlockByNumber(190000).layout()->lineCount(), 0);
    QCOMPARE(control.LineFromPosition(control.TextLength()), lines - 1);
}

void TestRichTextControl::wrappedRowsFollowResizes() {
    RichTextControl control;
    control.resize(300, 200);
    control.show();
    control.SetText(manyLines(400));
    control.SetRightMargin(0);
    QApplication::processEvents();
    for (const int width : {300, 520, 260}) {
        control.resize(width, 200);
        QApplication::processEvents();
        const int rows = rowsAtWidth(control);
        QVERIFY(rows > 400);
        QCOMPARE(control.LineFromPosition(control.TextLength()) + 1, rows);
    }
    // An edit far from the view changes the count of its paragraph only.
    const int before = control.LineFromPosition(control.TextLength());
    control.SetSelStart(
        control.toProgramPosition(control.document()->findBlockByNumber(300).position()));
    control.SetSelText(QString("増える語 ").repeated(40));
    QCOMPARE(control.LineFromPosition(control.TextLength()) + 1, rowsAtWidth(control));
    QVERIFY(control.LineFromPosition(control.TextLength()) > before);
}

void TestRichTextControl::paragraphsKeepTheirAlignment() {
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 "
        "\\pard\\ql left\\par\\pard\\qc centred\\par\\pard\\qr right\\par}";
    QTemporaryDir dir;
    const QString path = dir.filePath("aligned.rtf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    file.close();
    for (const int margin : {RichTextControl::kNoWrapMargin, 0}) {
        RichTextControl control;
        control.resize(400, 200);
        control.show();
        control.SetRightMargin(margin);
        QVERIFY(control.FillFromFile(path, 0).ok);
        // At its first width and after the window grew.
        for (const int width : {400, 640}) {
            control.resize(width, 200);
            QApplication::processEvents();
            const qreal margins = control.document()->documentMargin();
            const qreal edge = control.viewport()->width() - margins;
            const auto line = [&](int n) {
                const QTextBlock block = control.document()->findBlockByNumber(n);
                control.document()->documentLayout()->blockBoundingRect(block);
                return block.layout()->lineAt(0);
            };
            QCOMPARE(line(0).x(), margins);
            const qreal centre = line(1).x() + line(1).naturalTextWidth() / 2;
            QVERIFY2(qAbs(centre - (edge + margins) / 2) < 2, qPrintable(QString::number(centre)));
            QVERIFY(qAbs(line(2).x() + line(2).naturalTextWidth() - edge) < 2);
            // A click on the right-aligned word lands in it.
            const QTextCursor rightLine(control.document()->findBlockByNumber(2));
            const QPoint inWord(int(edge - 2), control.cursorRect(rightLine).center().y());
            const QTextCursor hit = control.cursorForPosition(inWord);
            QCOMPARE(hit.block().blockNumber(), 2);
            QVERIFY(hit.positionInBlock() >= 4);
        }
    }
}

void TestRichTextControl::copiedFormatsPasteBack() {
    RichTextControl control;
    control.show();
    control.SetText("plain bold");
    control.SetSelStart(6);
    control.SetSelLength(4);
    control.SetSelBold(true);
    control.SetSelColor(Qt::red);
    control.EditCopy();
    control.SetSelStart(0);
    control.EditPaste();
    QCOMPARE(control.Text(), QString("boldplain bold"));
    control.SetSelStart(0);
    control.SetSelLength(4);
    QCOMPARE(control.SelBold(), std::optional<bool>(true));
    QCOMPARE(control.SelColor(), std::optional<QColor>(QColor(Qt::red)));
}

void TestRichTextControl::pastedRichTextIsPlainLines_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bold");  // the text that stays bold
    QTest::newRow("table") << "<table><tr><td>名前</td><td><b>値</b></td></tr>"
                              "<tr><td>りんご</td><td>100</td></tr></table>"
                           << "名前\t値\r\nりんご\t100"
                           << "値";
    QTest::newRow("text around a table")
        << "<p>前</p><table><tr><td>a</td><td>b</td></tr></table><p><b>後</b></p>"
        << "前\r\na\tb\r\n後"
        << "後";
    QTest::newRow("empty and spanning cells")
        << "<table><tr><td colspan=2>wide</td><td>c</td></tr><tr><td></td><td>x</td><td></td>"
           "</tr></table>"
        << "wide\tc\r\n\tx\t"
        << "";
    QTest::newRow("a table in a cell")
        << "<table><tr><td>out</td><td><table><tr><td>in1</td><td>in2</td></tr></table></td>"
           "</tr></table>"
        << "out\tin1 in2"
        << "";
    QTest::newRow("image left out") << "写真<img src=\"p.png\" alt=\"pic\"><b>です</b>"
                                    << "写真です"
                                    << "です";
    QTest::newRow("line breaks") << "<b>one</b><br>two<br>three"
                                 << "one\r\ntwo\r\nthree"
                                 << "one";
    QTest::newRow("list") << "<ul><li>first</li><li>second</li></ul>"
                          << "first\r\nsecond"
                          << "";
}

void TestRichTextControl::pastedRichTextIsPlainLines() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, bold);
    RichTextControl control;
    control.show();
    auto* data = new QMimeData;
    data->setHtml(html);
    data->setText("plain");
    QApplication::clipboard()->setMimeData(data);
    control.EditPaste();
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.TextLength(), int(text.size()));
    const QString raw = control.document()->toRawText();
    for (const char16_t marker : {u'\uFFFC', u'\uFDD0', u'\uFDD1', u'\u2028'}) {
        QVERIFY2(!raw.contains(QChar(marker)), qPrintable(QString::number(marker, 16)));
    }
    QCOMPARE(control.document()->rootFrame()->childFrames().size(), 0);
    if (!bold.isEmpty()) {
        control.SetSelStart(int(text.indexOf(bold)));
        control.SetSelLength(int(bold.size()));
        QCOMPARE(control.SelBold(), std::optional<bool>(true));
    }
    // Saved as plain text, the file holds exactly that text.
    QTemporaryDir dir;
    const QString path = dir.filePath("pasted.txt");
    control.File().PlainFormat =
        encoding::TextFormat{"UTF-8", false, encoding::LineEnding::CRLF, {}};
    QVERIFY(control.SaveFile(path, 1).ok);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text);
    // One step of undo takes it all back.
    control.EditUndo();
    QCOMPARE(control.Text(), QString());
}

void TestRichTextControl::referenceComparesEditedLines_data() {
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<bool>("same");
    // The saved text is "one\r\ntwo\r\nsix\r\nend".
    QTest::newRow("nothing") << QList<Edit>{} << true;
    QTest::newRow("typed and deleted") << QList<Edit>{{3, 0, "x"}, {3, 1, ""}} << true;
    QTest::newRow("line replaced, same length") << QList<Edit>{{5, 3, "ten"}} << false;
    QTest::newRow("lines swapped") << QList<Edit>{{5, 3, "six"}, {10, 3, "two"}} << false;
    QTest::newRow("break removed and put back") << QList<Edit>{{3, 2, ""}, {3, 0, "\r\n"}} << true;
    QTest::newRow("break moved") << QList<Edit>{{3, 2, ""}, {4, 0, "\r\n"}} << false;
    QTest::newRow("all cut and typed again")
        << QList<Edit>{{0, 18, ""}, {0, 0, "one\r\ntwo\r\nsix\r\nend"}} << true;
    QTest::newRow("first and last changed back")
        << QList<Edit>{{0, 1, "O"}, {15, 3, "END"}, {0, 1, "o"}, {15, 3, "end"}} << true;
}

void TestRichTextControl::referenceComparesEditedLines() {
    QFETCH(QList<Edit>, edits);
    RichTextControl control;
    control.SetText("one\r\ntwo\r\nsix\r\nend");
    SavedText saved;
    saved.assign(*control.document(), control.MarkUnchanged());
    for (const Edit& edit : edits) {
        control.SetSelStart(edit.start);
        control.SetSelLength(edit.length);
        control.SetSelText(edit.text);
    }
    QTEST(control.EqualsReference(saved), "same");
    // The same answer from the text as a string, which compares every line.
    QTEST(control.EqualsReference(SavedText(QString("one\r\ntwo\r\nsix\r\nend"))), "same");
    QCOMPARE(control.Text() == "one\r\ntwo\r\nsix\r\nend", control.EqualsReference(saved));
}

void TestRichTextControl::longParagraphsCutWhereAReaderWould() {
    // Short paragraphs are never cut, whatever breaks them.
    QVERIFY(paragraphs::cuts(QString(paragraphs::kLong, u'a')).isEmpty());
    QVERIFY(paragraphs::cuts(QString(paragraphs::kLong, u'a') + "\r\n" +
                             QString(paragraphs::kLong, u'b'))
                .isEmpty());
    const QString line = minifiedLine();
    const QString text = "head\r\n" + line + "\ntail";
    const QList<qsizetype> cuts = paragraphs::cuts(text);
    QVERIFY(cuts.size() >= line.size() / paragraphs::kPiece);
    qsizetype before = 6;
    for (const qsizetype cut : cuts) {
        QVERIFY(cut > before && cut - before <= paragraphs::kPiece);
        QVERIFY(cut < 6 + line.size());
        // After a statement wherever the piece has one, and never inside a character.
        const QChar last = text[cut - 1];
        const bool inRunOfZ = last == u'z' && text[cut] == u'z';
        QVERIFY2(last == u';' || inRunOfZ, qPrintable(text.mid(cut - 5, 10)));
        QVERIFY(!text[cut].isLowSurrogate() && !text[cut].isMark());
        before = cut;
    }
}

void TestRichTextControl::longParagraphIsOneLine_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("set") << 0;
    QTest::newRow("typed in (SetSelText)") << 1;
    QTest::newRow("pasted") << 2;
    QTest::newRow("read from a file") << 3;
    QTest::newRow("read from rich text") << 4;
}

void TestRichTextControl::longParagraphIsOneLine() {
    QFETCH(int, how);
    const QString line = minifiedLine();
    const QString text = "head\r\n" + line + "\r\ntail";
    RichTextControl control;
    QTemporaryDir dir;
    if (how == 0) {
        control.SetText(text);
    } else if (how == 1) {
        control.SetText("x");
        control.SetSelStart(0);
        control.SetSelLength(1);
        control.SetSelText(text);
    } else if (how == 2) {
        auto* data = new QMimeData;
        data->setText(QString(text).replace("\r\n", "\n"));
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        control.EditPaste();
        QApplication::clipboard()->clear();
    } else {
        RichTextControl writer;
        writer.SetText(text);
        const QString path = dir.filePath("a");
        QVERIFY(writer.SaveFile(path, how == 3 ? 1 : 0).ok);
        QVERIFY(control.FillFromFile(path, how == 3 ? 1 : 0).ok);
    }
    const QTextDocument& document = *control.document();
    QVERIFY2(document.blockCount() > 2 + line.size() / paragraphs::kPiece,
             qPrintable(QString::number(document.blockCount())));
    verifyPieces(document);
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.TextLength(), text.size());
    QCOMPARE(positions::paragraphCount(document), 3);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 2);
    // Every position of the long line is on line 1 and goes to Qt and back unchanged; the
    // selection over any range of it reads that range.
    for (int p = 6; p <= 6 + line.size(); ++p) {
        const int q = control.toQtPosition(p);
        QCOMPARE(control.toProgramPosition(q), p);
        if (p % 97 == 0 || p == 6 || p == 6 + line.size()) {
            QCOMPARE(control.LineFromPosition(p), 1);
        }
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!paragraphs::continues(block)) {
            continue;
        }
        // Three characters on each side of a boundary, from either of its two Qt positions.
        const int p = control.toProgramPosition(block.position());
        QCOMPARE(control.toProgramPosition(block.position() - 1), p);
        control.SetSelStart(p - 3);
        control.SetSelLength(6);
        QCOMPARE(control.SelStart(), p - 3);
        QCOMPARE(control.SelLength(), 6);
        QCOMPARE(control.SelText(), text.mid(p - 3, 6));
    }
    // The reference made from the document and from the text agree.
    SavedText saved;
    saved.assign(document, control.MarkUnchanged());
    QVERIFY(control.EqualsReference(saved));
    QVERIFY(control.EqualsReference(SavedText(text)));
    control.SetSelStart(20000);
    control.SetSelText("!");
    QVERIFY(!control.EqualsReference(saved));
    control.SetSelStart(20000);
    control.SetSelLength(1);
    control.SetSelText("");
    QVERIFY(control.EqualsReference(saved));
}

void TestRichTextControl::piecesAreNoCharacterToKeys() {
    const QString line = minifiedLine();
    RichTextControl control;
    control.resize(400, 300);
    control.show();
    control.SetText(line);
    QTextBlock piece = control.document()->begin().next().next();
    QVERIFY(paragraphs::continues(piece));
    const int boundary = control.toProgramPosition(piece.position());
    QString expected = line;
    const auto at = [&](int position) {
        control.SetSelStart(position);
        return &control;
    };
    // One press of an arrow is one character, from either side of the boundary.
    QTest::keyClick(at(boundary), Qt::Key_Right);
    QCOMPARE(control.SelStart(), boundary + 1);
    QTest::keyClick(&control, Qt::Key_Left);
    QTest::keyClick(&control, Qt::Key_Left);
    QCOMPARE(control.SelStart(), boundary - 1);
    QTest::keyClick(&control, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&control, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(control.SelText(), line.mid(boundary - 1, 2));
    // Backspace and Delete take the character beside the boundary.
    QTest::keyClick(at(boundary), Qt::Key_Backspace);
    expected.remove(boundary - 1, 1);
    QCOMPARE(control.Text(), expected);
    QTest::keyClick(at(boundary - 1), Qt::Key_Delete);
    expected.remove(boundary - 1, 1);
    QCOMPARE(control.Text(), expected);
    // Enter in a continuing piece starts a paragraph of its own, which the next piece continues.
    const int middle = control.toProgramPosition(piece.position() + 5);
    QTest::keyClick(at(middle), Qt::Key_Return);
    expected.insert(middle, "\r\n");
    QCOMPARE(control.Text(), expected);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 1);
    QCOMPARE(control.LineFromPosition(middle + 2), 1);
    QCOMPARE(control.LineFromPosition(middle), 0);
    // The input method's commit lands where the caret is, in the middle of the line.
    const int far = 25000;
    control.SetSelStart(far);
    QInputMethodEvent compose(QStringLiteral("にほんご"), {});
    QApplication::sendEvent(&control, &compose);
    QCOMPARE(control.Text(), expected);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&control, &commit);
    expected.insert(far, QStringLiteral("日本語"));
    QCOMPARE(control.Text(), expected);
    // Each of these is a step of undo, and undoing them all gives the line back, in pieces.
    for (int i = 0; i < 4; ++i) {
        control.EditUndo();
    }
    QCOMPARE(control.Text(), line);
    verifyPieces(*control.document());
    QCOMPARE(control.LineFromPosition(control.TextLength()), 0);
}

void TestRichTextControl::editsAtPiecesKeepTheText() {
    const QString line = minifiedLine();
    const QString text = line + "\r\n" + line;
    RichTextControl control;
    control.SetText(text);
    // A copy over boundaries is one line; plain text goes out plain, as a plain editor's does.
    control.SetSelStart(100);
    control.SetSelLength(5000);
    control.EditCopy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), line.mid(100, 5000));
    QVERIFY(!copied->hasHtml());
    // Bold over boundaries changes no character, and the rich text keeps it and the lines.
    control.SetSelBold(true);
    QCOMPARE(control.SelBold(), std::optional<bool>(true));
    QCOMPARE(control.Text(), text);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.rtf");
    QVERIFY(control.SaveFile(path, 0).ok);
    RichTextControl rich;
    QVERIFY(rich.FillFromFile(path, 0).ok);
    QCOMPARE(rich.Text(), text);
    rich.SetSelStart(2000);
    rich.SetSelLength(10);
    QCOMPARE(rich.SelBold(), std::optional<bool>(true));
    // Two paragraphs: one break between them, and the file's closing one.
    QCOMPARE(rtf::write(*control.document()).count("\\par\r\n"), 2);
    QCOMPARE(rtf::write(*control.document()).count("\\pard"), 2);
    // Copied with its formats, it is one line in rich text too, and goes in as one line.
    control.SetSelStart(100);
    control.SetSelLength(5000);
    control.EditCopy();
    QVERIFY(QApplication::clipboard()->mimeData()->hasHtml());
    QCOMPARE(QApplication::clipboard()->mimeData()->text(), line.mid(100, 5000));
    control.SetSelStart(control.TextLength());
    control.EditPaste();
    QCOMPARE(control.Text(), text + line.mid(100, 5000));
    QApplication::clipboard()->clear();
    // Replacing every "a1" (some straddle a boundary) and undoing that, in one step each.
    control.SetText(text);
    const QString& current = control.CachedText();
    QList<int> starts;
    for (qsizetype at = current.indexOf("a1"); at >= 0; at = current.indexOf("a1", at + 2)) {
        starts.append(int(at));
    }
    QString replaced = text;
    replaced.replace("a1", "ZZZ");
    control.ReplaceRanges(starts, 2, "ZZZ");
    QCOMPARE(control.Text(), replaced);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 1);
    control.EditUndo();
    QCOMPARE(control.Text(), text);
    verifyPieces(*control.document());
}

void TestRichTextControl::longLinesRoundTripThroughFiles() {
    // A Shift_JIS file of CRLF lines with a long line, written back byte for byte, also after an
    // edit in the long line and after coming back from a recovery snapshot.
    const QString line = minifiedLine().remove(QRegularExpression("[^\\x20-\\x7e日本語]"));
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = QByteArray(encoder("一行目\r\n" + line + "\r\n最後"));
    QTemporaryDir dir;
    RichTextControl control;
    QVERIFY(readFile(control, dir.filePath("a.js"), bytes));
    QCOMPARE(control.File().PlainFormat.codec, QByteArray("Shift_JIS"));
    verifyPieces(*control.document());
    QCOMPARE(control.LineOrigins(), QList<int>({0, 1, 2}));
    const QString copy = dir.filePath("b.js");
    QVERIFY(control.SaveFile(copy, 1).ok);
    QFile saved(copy);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    saved.close();

    RichTextControl restored;
    QVERIFY(restored
                .Restore(positions::rawText(*control.document()), {}, control.File().PlainFormat,
                         control.File().PlainSource(), control.LineOrigins())
                .ok);
    QCOMPARE(restored.Text(), control.Text());
    QCOMPARE(restored.LineOrigins(), control.LineOrigins());
    QVERIFY(restored.SaveFile(copy, 1).ok);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    saved.close();

    control.SetSelStart(5 + 10000);
    control.SetSelText("語");
    QVERIFY(control.SaveFile(copy, 1).ok);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             QByteArray(encoder("一行目\r\n" + QString(line).insert(10000, "語") + "\r\n最後")));
}

void TestRichTextControl::lineNumbersStandAtTheirLinesFirstRows() {
    // Short lines in groups, a long line in pieces that wraps: each number beside the first row
    // of its line, every line that starts in view numbered, none other.
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    QByteArray bytes;
    for (int i = 1; i <= 60; ++i) {
        bytes += "line " + QByteArray::number(i) + "\n";
    }
    bytes += QByteArray("word ").repeated(500) + "\n";
    for (int i = 62; i <= 200; ++i) {
        bytes += "line " + QByteArray::number(i) + "\n";
    }
    writeFile(path, bytes);
    RichTextControl control(nullptr, TextSizes{3, 16, 400, 150});
    QVERIFY(showsFile(control, path));
    control.SetRightMargin(0);
    control.SetLineNumbers(true);
    auto* gutter = control.findChild<LineNumberGutter*>();
    QVERIFY(gutter);
    QVERIFY(gutter->width() >= gutter->fontMetrics().horizontalAdvance("999"));
    const QTextDocument& document = *control.document();
    for (const int firstLine : {1, 50, 61, 150, 201}) {
        QTextCursor cursor(control.document());
        cursor.setPosition(positions::paragraphStart(document, firstLine - 1));
        control.setTextCursor(cursor);
        control.ensureCursorVisible();
        QApplication::processEvents();
        const QList<LineNumberGutter::Number> numbers = gutter->onScreen();
        QVERIFY(!numbers.isEmpty());
        const int height = control.viewport()->height();
        for (int n = numbers.first().line - 1; n <= numbers.last().line + 1; ++n) {
            if (n < 1 || n > positions::paragraphCount(document)) {
                continue;
            }
            cursor.setPosition(positions::paragraphStart(document, n - 1));
            const QRect row = control.cursorRect(cursor);
            const bool inView = row.bottom() >= 0 && row.top() <= height;
            const auto found = std::find_if(numbers.begin(), numbers.end(),
                                            [n](const auto& number) { return number.line == n; });
            QVERIFY2(inView == (found != numbers.end()), qPrintable(QString::number(n)));
            if (inView) {
                QVERIFY2(std::abs(found->top - row.top()) <= 1,
                         qPrintable(QStringLiteral("line %1 at %2, its row at %3")
                                        .arg(n)
                                        .arg(found->top)
                                        .arg(row.top())));
            }
        }
    }
    control.SetLineNumbers(false);
    QVERIFY(!control.findChild<LineNumberGutter*>());
    QCOMPARE(control.viewport()->x(), control.contentsRect().x());
}

namespace {
// The colour the layout gives the character at the document position (none: the text's own).
QColor colourAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const int at = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (at >= range.start && at < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush)) {
            return range.format.foreground().color();
        }
    }
    return QColor();
}

// Where the nth occurrence of the text starts, after the line's start.
int findIn(const QTextDocument& document, const QString& text, int line, int nth = 0) {
    int from = positions::paragraphStart(document, line);
    QTextCursor found;
    for (int n = 0; n <= nth; ++n) {
        found = document.find(text, from, QTextDocument::FindCaseSensitively);
        from = found.selectionEnd();
    }
    return found.isNull() ? -1 : found.selectionStart();
}

void showLine(RichTextControl& control, int line) {
    QTextCursor cursor(control.document());
    cursor.setPosition(positions::paragraphStart(*control.document(), line));
    control.setTextCursor(cursor);
    control.ensureCursorVisible();
    control.viewport()->repaint();
    QApplication::processEvents();
}
}  // namespace

void TestRichTextControl::coloursFollowTheText() {
    // A page with a long script, in small groups of lines: the colours come as blocks are shown,
    // from the state the lines above them leave, also far down and after a change above that
    // turns the rest into a comment; the document itself never holds them.
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    QByteArray bytes = "<!DOCTYPE html>\n<script>\n";
    for (int i = 0; i < 3000; ++i) {
        bytes += "var a" + QByteArray::number(i) + " = \"s\"; // c\n";
    }
    bytes += "</script>\n<p class=\"x\">text</p>\n";
    writeFile(path, bytes);
    RichTextControl control(nullptr, TextSizes{3, 16, 400, 150});
    QVERIFY(showsFile(control, path));
    const int undoSteps = control.document()->availableUndoSteps();
    control.SetLanguage(syntax::Language::Html);
    const QTextDocument& document = *control.document();
    const auto colour = [&](syntax::Style style) {
        return SyntaxColours::colourOf(style, control.palette());
    };
    const QColor keyword = colour(syntax::Style::Keyword);
    const QColor comment = colour(syntax::Style::Comment);
    showLine(control, 0);
    QCOMPARE(colourAt(document, findIn(document, "<script", 1)), colour(syntax::Style::Tag));
    const int var = findIn(document, "var", 2);
    QCOMPARE(colourAt(document, var), keyword);
    QCOMPARE(colourAt(document, findIn(document, "\"s\"", 2)), colour(syntax::Style::String));
    QCOMPARE(colourAt(document, findIn(document, "// c", 2)), comment);
    QCOMPARE(colourAt(document, findIn(document, "a0", 2)), QColor());
    // Painted so: the keyword's pixels are of its hue (shaded by the glyphs' edges).
    QTextCursor at(control.document());
    at.setPosition(var);
    const QRect row = control.cursorRect(at);
    const QImage shown = control.viewport()->grab().toImage();
    bool painted = false;
    for (int x = row.left(); x < row.left() + 20 && !painted; ++x) {
        for (int y = row.top(); y <= row.bottom() && !painted; ++y) {
            const QColor pixel(shown.pixel(x, y));
            painted =
                pixel.hslSaturationF() > 0.3 && std::abs(pixel.hslHue() - keyword.hslHue()) < 15;
        }
    }
    QVERIFY(painted);
    // Far down, never shown before: still inside the script; then the page after it.
    showLine(control, 2900);
    QCOMPARE(colourAt(document, findIn(document, "var", 2900)), keyword);
    showLine(control, 3002);
    QCOMPARE(colourAt(document, findIn(document, "class", 3003)), colour(syntax::Style::Attribute));
    // A comment opened at the top reaches every line after it, in view and far down.
    showLine(control, 0);
    control.SetSelStart(0);
    control.SetSelText("<!--");
    control.viewport()->repaint();
    QCOMPARE(colourAt(document, findIn(document, "var", 2)), comment);
    showLine(control, 2950);
    QCOMPARE(colourAt(document, findIn(document, "var", 2950)), comment);
    control.undo();
    showLine(control, 2950);
    QCOMPARE(colourAt(document, findIn(document, "var", 2950)), keyword);
    showLine(control, 0);
    QCOMPARE(colourAt(document, findIn(document, "var", 2)), keyword);
    // Typing inside a line changes nothing after it.
    showLine(control, 10);
    control.SetSelStart(control.SelStart() + 4);
    control.SetSelText("x");
    control.viewport()->repaint();
    QCOMPARE(colourAt(document, findIn(document, "var", 10)), keyword);
    QCOMPARE(colourAt(document, findIn(document, "var", 11)), keyword);
    control.undo();
    // The document holds none of it: its text, its formats, its steps of undo, its files.
    QCOMPARE(control.Text().toUtf8(), QByteArray(bytes).replace("\n", "\r\n"));
    QVERIFY(!control.HasFormatting());
    QCOMPARE(control.document()->availableUndoSteps(), undoSteps);
    const QString rtf = dir.filePath("page.rtf");
    QVERIFY(control.SaveFile(rtf, 0).ok);
    QFile saved(rtf);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray written = saved.readAll();
    QVERIFY(!written.contains("\\cf") && !written.contains("\\red"));
    // On a dark palette, colours that read on it; and none when they are turned off.
    QPalette dark = control.palette();
    dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    control.setPalette(dark);
    showLine(control, 0);
    const QColor light = SyntaxColours::colourOf(syntax::Style::Keyword, dark);
    QVERIFY(light != keyword && light.lightnessF() > 0.5);
    QCOMPARE(colourAt(document, findIn(document, "var", 2)), light);
    control.SetColours(false);
    control.viewport()->repaint();
    QCOMPARE(colourAt(document, findIn(document, "var", 2)), QColor());
    control.SetColours(true);
    control.viewport()->repaint();
    QCOMPARE(colourAt(document, findIn(document, "var", 2)), light);
}

void TestRichTextControl::coloursKeepTheInputMethodsText() {
    // Composing inside a coloured line: the composition shows with its own formats beside the
    // colours, which move past it; committed, the text is what a plain editor holds.
    RichTextControl control;
    QPlainTextEdit plain;
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&control), &plain}) {
        edit->resize(500, 200);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
    }
    control.SetText("var s = 1; return s;");
    plain.setPlainText("var s = 1; return s;");
    control.SetLanguage(syntax::Language::JavaScript);
    const QColor keyword = SyntaxColours::colourOf(syntax::Style::Keyword, control.palette());
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&control), &plain}) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(8);
        edit->setTextCursor(cursor);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        QInputMethodEvent compose(QStringLiteral("にほん"),
                                  {{QInputMethodEvent::TextFormat, 0, 3, underline}});
        QApplication::sendEvent(edit, &compose);
        edit->viewport()->repaint();
    }
    const QTextLayout* layout = control.document()->firstBlock().layout();
    QCOMPARE(layout->preeditAreaText(), QStringLiteral("にほん"));
    bool underlined = false;
    QColor returnColour;
    for (const QTextLayout::FormatRange& range : layout->formats()) {
        underlined |= range.start == 8 && range.length == 3 && range.format.fontUnderline();
        if (range.start <= 11 + 3 && range.start + range.length > 11 + 3) {
            returnColour = range.format.foreground().color();  // "return", after the composition
        }
    }
    QVERIFY(underlined);
    QCOMPARE(returnColour, keyword);
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&control), &plain}) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QApplication::sendEvent(edit, &commit);
        edit->viewport()->repaint();
    }
    QCOMPARE(control.Text(), plain.toPlainText());
    QCOMPARE(control.document()->firstBlock().layout()->preeditAreaText(), QString());
    QCOMPARE(colourAt(*control.document(), control.document()->find("return").selectionStart()),
             keyword);
    QCOMPARE(colourAt(*control.document(), 0), keyword);
}

void TestRichTextControl::zoomShowsTheTextLargerOnly() {
    // Ctrl++ (also as a Japanese keyboard types it), Ctrl+-, Ctrl+0 and Ctrl with the wheel show
    // the text larger or smaller; the document, its saved formats and its undo stay as they were.
    QTemporaryDir dir;
    RichTextControl control;
    control.resize(500, 300);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.SetText("一行目 plain\r\nbold");
    control.SetSelStart(14);
    control.SetSelLength(4);
    control.SetSelBold(true);
    control.SetSelStart(0);
    const QString before = dir.filePath("before.rtf");
    QVERIFY(control.SaveFile(before, 0).ok);
    const int steps = control.document()->availableUndoSteps();
    const int row = control.cursorRect().height();
    const qreal points = control.Font().pointSizeF();
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 50), control.viewport()->mapToGlobal(QPointF(50, 50)),
                          QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(control.viewport(), &event);
    };
    struct Step {
        std::function<void()> act;
        int zoom;
    };
    const QList<Step> presses{
        {[&] { QTest::keyClick(&control, Qt::Key_Plus, Qt::ControlModifier); }, 1},
        {[&] { QTest::keyClick(&control, Qt::Key_Equal, Qt::ControlModifier); }, 2},
        {[&] {
             QTest::keyClick(&control, Qt::Key_Semicolon, Qt::ControlModifier | Qt::ShiftModifier);
         },
         3},
        {[&] { QTest::keyClick(&control, Qt::Key_Minus, Qt::ControlModifier); }, 2},
        {[&] { wheel(120, Qt::ControlModifier); }, 3},
        {[&] { wheel(60, Qt::ControlModifier); }, 3},
        {[&] { wheel(60, Qt::ControlModifier); }, 4},
        {[&] { wheel(-240, Qt::ControlModifier); }, 2},
    };
    for (const Step& step : presses) {
        step.act();
        QCOMPARE(control.Zoom(), step.zoom);
        QCOMPARE(control.font().pointSizeF(), points + step.zoom);
    }
    QVERIFY(control.cursorRect().height() > row);
    QCOMPARE(control.Font().pointSizeF(), points);
    QCOMPARE(control.Text(), QString("一行目 plain\r\nbold"));
    QCOMPARE(control.document()->availableUndoSteps(), steps);
    const QString zoomed = dir.filePath("zoomed.rtf");
    QVERIFY(control.SaveFile(zoomed, 0).ok);
    QFile a(before);
    QFile b(zoomed);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    // The wheel without Ctrl scrolls; Ctrl+0 shows the text as it was; smaller has a floor.
    wheel(-120, Qt::NoModifier);
    QCOMPARE(control.Zoom(), 2);
    QTest::keyClick(&control, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(control.Zoom(), 0);
    QCOMPARE(control.cursorRect().height(), row);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(&control, Qt::Key_Minus, Qt::ControlModifier);
    }
    QVERIFY(control.font().pointSizeF() >= points / 2);
    QCOMPARE(control.Text(), QString("一行目 plain\r\nbold"));
}

void TestRichTextControl::blanksAreMarkedWhereTheyAre() {
    // Shown, a full-width space and a tab are marked inside their cells, nothing else changes;
    // the text is the same.
    RichTextControl control;
    control.resize(400, 100);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.SetText(QStringLiteral("あ\u3000い\tう end"));
    const QImage plain = control.viewport()->grab().toImage();
    control.SetBlanksShown(true);
    const QImage marked = control.viewport()->grab().toImage();
    const auto cell = [&](int position) {
        QTextCursor at(control.document());
        at.setPosition(position);
        const QRect left = control.cursorRect(at);
        at.setPosition(position + 1);
        const QRect right = control.cursorRect(at);
        return QRect(left.left(), left.top(), right.left() - left.left(), left.height());
    };
    const QRect space = cell(1);
    const QRect tab = cell(3);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const bool inside = space.contains(x, y) || tab.contains(x, y);
            if (!inside) {
                QVERIFY2(plain.pixel(x, y) == marked.pixel(x, y),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
    const auto differs = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (plain.pixel(x, y) != marked.pixel(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY(differs(space));
    QVERIFY(differs(tab));
    QCOMPARE(control.Text(), QStringLiteral("あ\u3000い\tう end"));
    control.SetBlanksShown(false);
    QCOMPARE(control.viewport()->grab().toImage(), plain);
}

void TestRichTextControl::aLongLineOpensWhileWrapping() {
    // A file of one long line read while lines wrap, into a control that shows a file already:
    // its rows are those of the line laid out whole, once it is in.
    QTemporaryDir dir;
    const QString first = dir.filePath("first.txt");
    writeFile(first, QByteArray("short\nlines\n").repeated(1000));
    const QString script = dir.filePath("script.js");
    writeFile(script, minifiedLine().repeated(70).toUtf8());
    RichTextControl control;
    control.resize(600, 400);
    control.show();
    QVERIFY(control.FillFromFile(first, 1).ok);
    control.SetRightMargin(0);
    QApplication::processEvents();
    QVERIFY(control.FillFromFile(script, 1).ok);
    QApplication::processEvents();
    QCOMPARE(control.LineFromPosition(control.TextLength()) + 1, rowsAtWidth(control));
}

void TestRichTextControl::wrappedLongParagraphCountsRows() {
    RichTextControl control;
    control.resize(300, 200);
    control.show();
    control.SetText("head\r\n" + minifiedLine());
    const int end = control.TextLength();
    QCOMPARE(control.LineFromPosition(end), 1);
    control.SetRightMargin(0);
    QApplication::processEvents();
    // The rows of the line as if it were one block: they run on across its pieces (every
    // character's row is compared with a plain editor's in tst_likeplain).
    const int rows = rowsAtWidth(control);
    QVERIFY(rows > control.document()->blockCount());
    QCOMPARE(control.LineFromPosition(end), rows - 1);
    control.SetRightMargin(RichTextControl::kNoWrapMargin);
    QCOMPARE(control.LineFromPosition(end), 1);
}

void TestRichTextControl::replaceAllInAHugeDocumentIsOneUndo() {
    // Some 4 MB: short lines, and a long line in pieces; every "日本語" becomes longer.
    const QString text = QStringLiteral("%1行目の日本語。\r\n").repeated(150000).arg(7) +
                         minifiedLine() + QStringLiteral("\r\n最後の日本語");
    RichTextControl control;
    control.SetText(text);
    const QString& current = control.CachedText();
    QList<int> starts;
    const QString word = QStringLiteral("日本語");
    for (qsizetype at = current.indexOf(word); at >= 0; at = current.indexOf(word, at + 3)) {
        starts.append(int(at));
    }
    QVERIFY(starts.size() > 150000);
    control.ReplaceRanges(starts, 3, QStringLiteral("にほんご"));
    QCOMPARE(control.Text(), QString(text).replace(word, QStringLiteral("にほんご")));
    control.EditUndo();
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 150001);
    verifyPieces(*control.document());
}

void TestRichTextControl::largeFilesShowAsTheyComeIn_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<int>("asciiLines");      // lines of ASCII before the Japanese ones
    QTest::addColumn<qsizetype>("damageAt");  // a byte that decodes in nothing, or -1
    QTest::addColumn<bool>("lineByLine");
    QTest::addColumn<qsizetype>("separatorAt");  // a U+2028 of the file's, or -1
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << 0 << qsizetype(-1) << false << qsizetype(-1);
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << 0 << qsizetype(-1) << false
                               << qsizetype(-1);
    // The first megabytes say nothing of the encoding: the rest decides, and the file is read
    // again as a whole.
    QTest::newRow("ASCII first, then Shift_JIS")
        << QByteArray("Shift_JIS") << 100000 << qsizetype(-1) << false << qsizetype(-1);
    QTest::newRow("UTF-8 damaged far in")
        << QByteArray("UTF-8") << 0 << qsizetype(7 << 20) << false << qsizetype(-1);
    QTest::newRow("UTF-8 line by line")
        << QByteArray("UTF-8") << 0 << qsizetype(-1) << true << qsizetype(-1);
    // The lines went in in groups, which the file's own U+2028 far in would break: read again
    // as a whole, without groups.
    QTest::newRow("UTF-8 with U+2028 far in")
        << QByteArray("UTF-8") << 0 << qsizetype(-1) << false << qsizetype(3 << 20);
}

void TestRichTextControl::largeFilesShowAsTheyComeIn() {
    QFETCH(QByteArray, codec);
    QFETCH(int, asciiLines);
    QFETCH(qsizetype, damageAt);
    QFETCH(bool, lineByLine);
    QFETCH(qsizetype, separatorAt);
    // Some 10 MB of lines with LF and CRLF endings, without a final break.
    QString text;
    for (int i = 0; text.size() < (codec == "UTF-8" ? 4 : 7) << 20; ++i) {
        text += i < asciiLines ? QStringLiteral("line %1 of plain ASCII text").arg(i)
                               : QStringLiteral("%1行目、日本語の文を少し書きます。").arg(i);
        text += i % 3 ? "\n" : "\r\n";
    }
    text += QStringLiteral("最後");
    if (separatorAt >= 0) {
        text.insert(separatorAt, QChar::LineSeparator);
    }
    QStringEncoder encoder(codec.constData());
    QByteArray bytes = encoder(text);
    QVERIFY(bytes.size() > 9 << 20);
    if (damageAt >= 0) {
        while (bytes[damageAt] != '\n') {
            ++damageAt;
        }
        bytes.insert(damageAt, '\xff');
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("large.txt");
    writeFile(path, bytes);

    RichTextControl control;
    int reports = 0;
    bool shownWhileReading = false;
    bool inputMethodOn = false;
    const auto progress = [&](int percent) {
        ++reports;
        // Still loading: the input method is off, and its commit goes nowhere.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(&control, &query);
        inputMethodOn = inputMethodOn || query.value(Qt::ImEnabled).toBool();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("入力"));
        QApplication::sendEvent(&control, &commit);
        // The start of the file is in the view before the rest is read.
        shownWhileReading = shownWhileReading || (percent < 50 && control.Loading() &&
                                                  control.document()->characterCount() > 1000);
    };
    const RichTextControl::FileResult result = lineByLine
                                                   ? control.FillFromFileLineByLine(path, progress)
                                                   : control.FillFromFile(path, 1, progress);
    QVERIFY(result.ok);
    QVERIFY(!control.Loading());
    QCOMPARE(result.damaged, damageAt >= 0);
    QCOMPARE(control.File().PlainFormat.codec, codec);
    QVERIFY(reports > 1);
    QVERIFY(shownWhileReading);
    QVERIFY(!inputMethodOn);
    QVERIFY(!control.Text().contains(QStringLiteral("入力")));
    QCOMPARE(linegroups::grouped(*control.document()), separatorAt < 0);
    QString expected = QString(text).replace("\r\n", "\n").replace("\n", "\r\n");
    if (damageAt >= 0) {
        QVERIFY(control.Text().contains(QChar(0xDCFF)));
    } else {
        QCOMPARE(control.Text(), lineByLine ? expected + "\r\n" : expected);
    }
    QCOMPARE(control.LineFromPosition(control.TextLength()),
             int(text.count(u'\n')) + (lineByLine ? 1 : 0));
    // Written back byte for byte.
    QVERIFY(control.SaveFile(dir.filePath("copy.txt"), 1).ok);
    QFile copy(dir.filePath("copy.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll() == bytes);
}

namespace {
// What is on the screen: only what the control asked to repaint has been painted anew.
QImage onScreen(RichTextControl& control) {
    QTest::qWait(50);
    return control.screen()->grabWindow(control.winId()).toImage();
}

// The longest run of changed pixels on one row between the two pictures.
int longestChangedRun(const QImage& a, const QImage& b) {
    int best = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        int run = 0;
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            run = a.pixel(x, y) != b.pixel(x, y) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// The background the layout's formats give the character at that place of its block.
QBrush backgroundAt(const QTextLayout& layout, int at) {
    QBrush brush;
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        if (range.start <= at && at < range.start + range.length &&
            range.format.hasProperty(QTextFormat::BackgroundBrush)) {
            brush = range.format.background();
        }
    }
    return brush;
}
}  // namespace

void TestRichTextControl::shapedGlyphsStayNearTheView_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");
    QTest::newRow("many short lines: bounded by blocks") << 6000 << 30;
    QTest::newRow("long lines: bounded by characters") << 1500 << 1000;
}

void TestRichTextControl::shapedGlyphsStayNearTheView() {
    // Blocks shown or asked about keep their shaped glyphs (a page step would shape each three
    // times), within a bound, whatever has been scrolled through and edited.
    QFETCH(int, lines);
    QFETCH(int, length);
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        text << QStringLiteral("%1 ").arg(i).leftJustified(length, u'あ');
    }
    RichTextControl control;
    control.SetText(text.join("\r\n"));
    control.resize(400, 300);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.setFocus();
    const auto kept = [&] {
        std::pair<int, qsizetype> blocks{0, 0};
        for (QTextBlock b = control.document()->begin(); b.isValid(); b = b.next()) {
            if (b.layout()->cacheEnabled()) {
                ++blocks.first;
                blocks.second += b.length();
            }
        }
        return blocks;
    };
    const auto shownKeeps = [&] {
        QApplication::processEvents();
        const QTextBlock top = control.cursorForPosition(QPoint(5, 5)).block();
        return top.layout()->cacheEnabled() &&
               control.textCursor().block().layout()->cacheEnabled();
    };
    const auto pageThrough = [&](Qt::Key key) {
        for (int i = 0; i < lines / 10; ++i) {
            QTest::keyClick(&control, key);
        }
    };
    pageThrough(Qt::Key_PageDown);
    QVERIFY(shownKeeps());
    QVERIFY2(kept().first <= 4096 + 2 && kept().second <= (1 << 20) + 2 * length,
             qPrintable(
                 QStringLiteral("%1 blocks, %2 characters").arg(kept().first).arg(kept().second)));
    // Lines added above and some taken away: the blocks that keep glyphs move with the text.
    control.SetSelStart(0);
    control.SetSelText(text.mid(0, 300).join("\r\n") + "\r\n");
    control.SetSelStart(control.TextLength() / 2);
    control.SetSelLength(length * 50);
    control.SetSelText(QString());
    pageThrough(Qt::Key_PageUp);
    QVERIFY(shownKeeps());
    QVERIFY(kept().first <= 4096 + 2 && kept().second <= (1 << 20) + 2 * length);
    QCOMPARE(control.LineFromPosition(control.SelStart()), 0);
}

void TestRichTextControl::preeditIsMarkedWhole_data() {
    QTest::addColumn<QString>("family");  // "" for the text font, ＭＳ Ｐゴシック 9 pt
    QTest::addColumn<int>("underline");   // the style the input method asks for; -1 for none
    QTest::addColumn<bool>("segment");    // it highlights the part being converted
    QTest::addColumn<bool>("file");       // the text comes from a file, else SetText
    const int single = QTextCharFormat::SingleUnderline;
    QTest::newRow("ibus, the text font") << QString() << single << false << false;
    QTest::newRow("ibus, the text font, an opened file") << QString() << single << false << true;
    QTest::newRow("ibus, converting") << QString() << single << true << true;
    QTest::newRow("ibus, DejaVu Sans") << "DejaVu Sans" << single << false << false;
    QTest::newRow("fcitx5") << QString() << int(QTextCharFormat::DashUnderline) << false << true;
    QTest::newRow("no format at all") << QString() << -1 << false << false;
}

void TestRichTextControl::preeditIsMarkedWhole() {
    // Composed text can be told from committed text, under its whole length, whatever the input
    // method asks for and whatever the font.
    QFETCH(QString, family);
    QFETCH(int, underline);
    QFETCH(bool, segment);
    QFETCH(bool, file);
    RichTextControl control;
    if (!family.isEmpty()) {
        control.setFont(QFont(family, 9));
    }
    const QString text = QStringLiteral("あいうえお\r\nかきくけこ");
    QTemporaryDir dir;
    if (file) {
        writeFile(dir.filePath("a.txt"), text.toUtf8());
        QVERIFY(control.FillFromFile(dir.filePath("a.txt"), 1).ok);
    } else {
        control.SetText(text);
    }
    control.resize(400, 120);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.setFocus();
    control.SetSelStart(2);
    const QImage before = onScreen(control);

    const QString preedit = QStringLiteral("にほんご");
    QList<QInputMethodEvent::Attribute> attributes;
    if (underline >= 0) {
        QTextCharFormat format;
        format.setUnderlineStyle(QTextCharFormat::UnderlineStyle(underline));
        attributes.append({QInputMethodEvent::TextFormat, 0, int(preedit.size()), format});
    }
    const QColor converting(40, 60, 200);
    if (segment) {
        QTextCharFormat format;
        format.setBackground(converting);
        format.setForeground(Qt::white);
        attributes.append({QInputMethodEvent::TextFormat, 2, 2, format});
    }
    QInputMethodEvent composing(preedit, attributes);
    QApplication::sendEvent(&control, &composing);
    const QImage composed = onScreen(control);
    const QTextLayout& layout = *control.textCursor().block().layout();
    const int at = control.textCursor().positionInBlock();
    QCOMPARE(layout.preeditAreaText(), preedit);
    // The formats: every character has a background, the input method's where it gave one.
    for (int i = 0; i < preedit.size(); ++i) {
        const QBrush background = backgroundAt(layout, at + i);
        QVERIFY2(background.style() != Qt::NoBrush, qPrintable(QString::number(i)));
        QCOMPARE(background.color() == converting, segment && i >= 2);
    }
    // The screen: the whole preedit is marked against the same text committed.
    const int width = qRound(layout.lineAt(0).cursorToX(at + int(preedit.size())) -
                             layout.lineAt(0).cursorToX(at));
    QInputMethodEvent commit;
    commit.setCommitString(preedit);
    QApplication::sendEvent(&control, &commit);
    QCOMPARE(control.Text(), QStringLiteral("あいにほんごうえお\r\nかきくけこ"));
    const QImage committed = onScreen(control);
    QVERIFY(committed != before);
    const int marked = longestChangedRun(composed, committed);
    QVERIFY2(marked >= width, qPrintable(QStringLiteral("%1 of %2 px").arg(marked).arg(width)));
}

ZEPHALT_TEST_MAIN(TestRichTextControl)
#include "tst_richtextcontrol.moc"

void TestRichTextControl::groupedLinesAreLines_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("how");  // 0 read, 1 read line by line, 2 restored from a snapshot
    QTest::newRow("UTF-8, LF") << QByteArray("UTF-8") << "\n" << 0;
    QTest::newRow("Shift_JIS, CRLF") << QByteArray("Shift_JIS") << "\r\n" << 0;
    QTest::newRow("line by line") << QByteArray("UTF-8") << "\r" << 1;
    QTest::newRow("restored") << QByteArray("EUC-JP") << "\n" << 2;
}

void TestRichTextControl::groupedLinesAreLines() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, ending);
    QFETCH(int, how);
    const QString lines = shortLines();
    QStringEncoder encoder(codec.constData());
    const QByteArray bytes = encoder(QString(lines).replace("\r\n", ending));
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    writeFile(path, bytes);
    RichTextControl read;
    QVERIFY(how == 1 ? read.FillFromFileLineByLine(path).ok : read.FillFromFile(path, 1).ok);
    RichTextControl restored;
    if (how == 2) {
        QVERIFY(restored
                    .Restore(positions::rawText(*read.document()), {}, read.File().PlainFormat,
                             read.File().PlainSource(), read.LineOrigins())
                    .ok);
        QCOMPARE(restored.LineOrigins(), read.LineOrigins());
    }
    RichTextControl& control = how == 2 ? restored : read;
    const QTextDocument& document = *control.document();
    const QString text = how == 1 ? lines + "\r\n" : lines;
    const int count = int(text.count("\r\n")) + 1;
    QVERIFY(linegroups::grouped(document));
    QVERIFY2(document.blockCount() < count / 4, qPrintable(QString::number(document.blockCount())));
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.TextLength(), text.size());
    QCOMPARE(positions::paragraphCount(document), count);
    QCOMPARE(control.LineOrigins().size(), count);
    QCOMPARE(document.lineCount(), count);  // rows of the view, before any is laid out
    // Every position goes to Qt and back (a position inside a break to the break), and is on
    // its line.
    int line = 0;
    for (int p = 0; p <= text.size(); ++p) {
        const bool insideBreak = p > 0 && text[p - 1] == u'\r' && p < text.size();
        QCOMPARE(control.toProgramPosition(control.toQtPosition(p)), insideBreak ? p - 1 : p);
        QCOMPARE(control.LineFromPosition(p), line);
        line += insideBreak ? 1 : 0;
    }
    // A selection three characters either side of every break reads that range.
    for (qsizetype at = text.indexOf("\r\n"); at >= 0; at = text.indexOf("\r\n", at + 2)) {
        const int from = std::max(0, int(at) - 3);
        control.SetSelStart(from);
        control.SetSelLength(int(at) + 5 - from);
        QCOMPARE(control.SelStart(), from);
        QCOMPARE(control.SelText(), text.mid(from, at + 5 - from));
    }
    // The reference made from the document and from the text agree, and tell an edit.
    SavedText saved;
    saved.assign(document, control.MarkUnchanged());
    QVERIFY(control.EqualsReference(saved));
    QVERIFY(control.EqualsReference(SavedText(text)));
    const int middle = lineStart(text, 40) + 3;
    control.SetSelStart(middle);
    control.SetSelText("\r\n");
    QVERIFY(!control.EqualsReference(saved));
    control.SetSelStart(middle);
    control.SetSelLength(2);
    control.SetSelText("");
    QVERIFY(control.EqualsReference(saved));
    // Written back byte for byte, and as rich text a paragraph a line.
    QVERIFY(control.SaveFile(dir.filePath("copy.txt"), 1).ok);
    QFile copy(dir.filePath("copy.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
    QVERIFY(control.SaveFile(dir.filePath("copy.rtf"), 0).ok);
    RichTextControl rich;
    QVERIFY(rich.FillFromFile(dir.filePath("copy.rtf"), 0).ok);
    QCOMPARE(rich.Text(), text);
    QCOMPARE(rich.document()->blockCount(), count);
}

void TestRichTextControl::groupedLinesTakeKeysAsLines() {
    const QString lines = shortLines();
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    writeFile(path, QString(lines).replace("\r\n", "\n").toUtf8());
    RichTextControl control;
    control.resize(600, 400);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QVERIFY(control.FillFromFile(path, 1).ok);
    QVERIFY(linegroups::grouped(*control.document()));
    const SavedText saved(lines);
    control.MarkUnchanged();
    QString expected = lines;
    const auto at = [&](int position) {
        control.SetSelStart(position);
        return &control;
    };
    // Down and Up go a line, End to the line's end, Right from there over its break.
    QTest::keyClick(at(lineStart(lines, 3)), Qt::Key_Down);
    QCOMPARE(control.SelStart(), lineStart(lines, 4));
    QTest::keyClick(&control, Qt::Key_Up);
    QTest::keyClick(&control, Qt::Key_Up);
    QCOMPARE(control.SelStart(), lineStart(lines, 2));
    QTest::keyClick(&control, Qt::Key_End);
    QCOMPARE(control.SelStart(), lineStart(lines, 3) - 2);
    QTest::keyClick(&control, Qt::Key_Right);
    QCOMPARE(control.SelStart(), lineStart(lines, 3));
    QTest::keyClick(&control, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(control.SelText(),
             lines.mid(lineStart(lines, 3), lineStart(lines, 4) - lineStart(lines, 3)));
    // A triple click takes the line and its break.
    QTest::keyClick(at(lineStart(lines, 5) + 2), Qt::Key_Right);
    const QPoint point = control.cursorRect().center();
    QTest::mouseDClick(control.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(control.SelText(),
             lines.mid(lineStart(lines, 5), lineStart(lines, 6) - lineStart(lines, 5)));
    // Backspace at a line's start and Delete at its end join two lines; Enter splits one.
    QTest::keyClick(at(lineStart(expected, 6)), Qt::Key_Backspace);
    expected.remove(lineStart(expected, 6) - 2, 2);
    QCOMPARE(control.Text(), expected);
    QTest::keyClick(at(lineStart(expected, 8) - 2), Qt::Key_Delete);
    expected.remove(lineStart(expected, 8) - 2, 2);
    QCOMPARE(control.Text(), expected);
    const int split = lineStart(expected, 10) + 4;
    QTest::keyClick(at(split), Qt::Key_Return);
    expected.insert(split, "\r\n");
    QCOMPARE(control.Text(), expected);
    // The input method composes and commits in the middle of a line; typing goes in too.
    const int middle = lineStart(expected, 20) + 3;
    control.SetSelStart(middle);
    QInputMethodEvent compose(QStringLiteral("にほんご"), {});
    QApplication::sendEvent(&control, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&control, &commit);
    QTest::keyClicks(&control, "ab");
    expected.insert(middle, QStringLiteral("日本語ab"));
    QCOMPARE(control.Text(), expected);
    QCOMPARE(control.SelStart(), middle + 5);
    // A pasted line separator is a line break here.
    auto* data = new QMimeData;
    data->setText(QStringLiteral("p\u2028q"));
    QApplication::clipboard()->setMimeData(data);
    control.SetSelStart(lineStart(expected, 30));
    control.EditPaste();
    QApplication::clipboard()->clear();
    expected.insert(lineStart(expected, 30), "p\r\nq");
    QCOMPARE(control.Text(), expected);
    const int count = int(expected.count("\r\n")) + 1;
    QCOMPARE(positions::paragraphCount(*control.document()), count);
    QCOMPARE(control.LineFromPosition(control.TextLength()), count - 1);
    QCOMPARE(control.LineFromPosition(lineStart(expected, 31)), 31);
    QVERIFY(!control.EqualsReference(saved));
    // Saved as it reads, and undone step by step to the file as it was.
    QVERIFY(control.SaveFile(dir.filePath("edited.txt"), 1).ok);
    QFile edited(dir.filePath("edited.txt"));
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(edited.readAll()), QString(expected).replace("\r\n", "\n"));
    while (control.document()->isUndoAvailable()) {
        control.EditUndo();
    }
    QCOMPARE(control.Text(), lines);
    QVERIFY(control.EqualsReference(saved));
    QCOMPARE(control.LineFromPosition(control.TextLength()), 299);
}

void TestRichTextControl::groupsKeepHowTheFileSpelledItsLines() {
    // Lines of CRLF but one of LF and one of CR, and one spelled otherwise than its text encodes
    // (an IBM extension character of CP932 in its NEC spelling).
    QStringEncoder encoder("Shift_JIS");
    QList<QByteArray> lines;
    QList<QByteArray> endings;
    for (int i = 0; i < 100; ++i) {
        lines << encoder(QStringLiteral("%1行目").arg(i)) + (i == 30 ? "\xed\x40" : "");
        endings << (i == 50 ? "\n" : i == 70 ? "\r" : "\r\n");
    }
    const auto file = [&] {
        QByteArray bytes;
        for (int i = 0; i < lines.size(); ++i) {
            bytes += lines[i] + endings[i];
        }
        return bytes;
    };
    const QByteArray bytes = file();
    QTemporaryDir dir;
    RichTextControl control;
    QVERIFY(readFile(control, dir.filePath("spelled.txt"), bytes));
    QCOMPARE(control.File().PlainFormat.codec, QByteArray("Shift_JIS"));
    QVERIFY(linegroups::grouped(*control.document()));
    const QString copy = dir.filePath("copy.txt");
    const auto saved = [&] {
        QFile written(copy);
        return control.SaveFile(copy, 1).ok && written.open(QIODevice::ReadOnly) ? written.readAll()
                                                                                 : QByteArray();
    };
    QCOMPARE(saved(), bytes);
    // Lines joined (Backspace at the start of the line after) and split (Enter) inside groups,
    // around the lines of their own: every other line keeps its bytes and its ending, and a new
    // break is the file's usual one.
    for (const int joined : {48, 20, 10}) {
        control.SetSelStart(lineStart(control.Text(), joined + 1));
        QTest::keyClick(&control, Qt::Key_Backspace);
        lines[joined] += lines.takeAt(joined + 1);
        endings.removeAt(joined + 1);
    }
    control.SetSelStart(lineStart(control.Text(), 80) + 2);
    QTest::keyClick(&control, Qt::Key_Return);
    lines.insert(81, lines[80].mid(2));
    lines[80].truncate(2);
    endings.insert(80, "\r\n");
    QCOMPARE(saved(), file());
}

void TestRichTextControl::aSeparatorOfTheFileStaysACharacter() {
    // A file that holds U+2028 is read with it as a character of its line, as before groups.
    const QString text = QStringLiteral("var s = \"a\u2028b\";\r\n") + shortLines();
    QTemporaryDir dir;
    const QByteArray bytes = text.toUtf8();
    RichTextControl control;
    QVERIFY(readFile(control, dir.filePath("sep.js"), bytes));
    QVERIFY(!linegroups::grouped(*control.document()));
    QCOMPARE(control.Text(), text);
    QCOMPARE(control.LineFromPosition(control.TextLength()), 300);
    QCOMPARE(control.LineFromPosition(12), 0);
    QVERIFY(control.SaveFile(dir.filePath("copy.js"), 1).ok);
    QFile copy(dir.filePath("copy.js"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
}

void TestRichTextControl::wrappedGroupsCountRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    writeFile(path, shortLines().toUtf8());
    RichTextControl control;
    control.resize(300, 200);
    control.show();
    QVERIFY(control.FillFromFile(path, 1).ok);
    const int end = control.TextLength();
    QCOMPARE(control.LineFromPosition(end), 299);
    control.SetRightMargin(0);
    QApplication::processEvents();
    // Every row of every line counts, wrapped at the control's width.
    const int rows = rowsAtWidth(control);
    QVERIFY(rows > 300);
    QCOMPARE(control.LineFromPosition(end), rows - 1);
    QCOMPARE(control.document()->lineCount(), rows);
    control.SetRightMargin(RichTextControl::kNoWrapMargin);
    QCOMPARE(control.LineFromPosition(end), 299);
}
