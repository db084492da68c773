// The text control beside a bare QPlainTextEdit holding the same lines: the same keys, clicks,
// clipboard round trips and input method events at every boundary of the control's own storage
// (a group of lines, a piece of a long line) and one character either side must leave both with
// the same text, caret and selection. Where the two differ by design, the table says why.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <numeric>

#include "../support/Bytes.h"
#include "../support/TestHome.h"
#include "document/ParagraphLayout.h"
#include "document/RichTextControl.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"
#include "text/TextStore.h"

namespace {

struct Fixture {
    Fixture() = default;
    Fixture(QStringList lines, QByteArray bytes, TextSizes sizes = {})
        : lines(std::move(lines)), bytes(std::move(bytes)), sizes(sizes) {}
    QStringList lines;
    // The file's bytes; empty: saved as RTF from the lines, with a bold run in each.
    QByteArray bytes;
    // How the control holds the lines: the editor's bounds, or small blocks that put a
    // boundary every few characters.
    TextSizes sizes;
};

// Groups of two or three short lines, long lines of a few dozen characters in pieces of eight.
constexpr TextSizes kSmall{3, 16, 40, 8};

// Short lines, some empty, enough for several groups; words that run up to where they stop.
QStringList shortLines(const QString& word) {
    QStringList lines;
    for (int i = 0; i < 150; ++i) {
        lines << (i % 11 == 3 ? QString() : QStringLiteral("%1 %2 %3").arg(word).arg(i).arg(word));
    }
    return lines;
}

// A long line of a minified script and one of Japanese prose, with short lines around.
QString codeLine() {
    QString line;
    for (int i = 0; line.size() < 12000; ++i) {
        line += QStringLiteral("var abc%1=fn(x,%1);").arg(i);
    }
    return line;
}
QString proseLine() {
    QString line;
    for (int i = 0; line.size() < 12000; ++i) {
        line += QStringLiteral("日本語の文章%1、続きます ").arg(i);
    }
    return line;
}

QByteArray joined(const QStringList& lines, const QList<QByteArray>& endings,
                  const char* codec = "UTF-8") {
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        out += encoded(codec, lines[i]);
        if (i + 1 < lines.size()) {
            out += endings[i % endings.size()];
        }
    }
    return out;
}

// The control's caret and anchor as a plain editor counts them: one character a break.
int plainOffset(const RichTextControl& control, int qtPosition) {
    // (The line of the position, not its row: lines may wrap.)
    return control.toProgramPosition(qtPosition) -
           positions::paragraphOf(*control.document(), qtPosition);
}

class Twins {
public:
    // wrapped: both wrap their lines at their width (the RTF's bold run in both).
    Twins(const Fixture& fixture, const QString& folder, bool wrapped = false)
        : lines(fixture.lines.join(u'\n')), control(nullptr, fixture.sizes) {
        path = folder + (fixture.bytes.isEmpty() ? "/file.rtf" : "/file.txt");
        if (fixture.bytes.isEmpty()) {
            RichTextControl rich;
            rich.SetText(fixture.lines.join("\r\n"));
            rich.SetSelStart(3);
            rich.SetSelLength(40);
            rich.SetSelBold(true);
            QVERIFY(rich.SaveFile(path, 0).ok);
            QVERIFY(control.FillFromFile(path, 0).ok);
        } else {
            writeBytes(path, fixture.bytes);
            QVERIFY(control.FillFromFile(path, 1).ok);
        }
        plain.setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        plain.setPlainText(lines);
        if (wrapped) {
            control.SetRightMargin(0);
            if (fixture.bytes.isEmpty()) {
                QTextCursor bold(plain.document());
                bold.setPosition(plainOffset(control, control.toQtPosition(3)));
                bold.setPosition(plainOffset(control, control.toQtPosition(43)),
                                 QTextCursor::KeepAnchor);
                QTextCharFormat format;
                format.setFontWeight(QFont::Bold);
                bold.mergeCharFormat(format);
            }
        }
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&control), &plain}) {
            view->setFont(control.font());
            view->document()->setDocumentMargin(control.document()->documentMargin());
            view->resize(700, 400);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        QCOMPARE(text(), lines);
    }

    QString text() const { return control.Text().replace("\r\n", "\n"); }

    // The caret of both at the plain editor's offset.
    void place(int offset) {
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(offset);
        plain.setTextCursor(cursor);
        control.SetSelStart(offset + cursor.blockNumber());
        control.ensureCursorVisible();
        plain.ensureCursorVisible();
    }

    // Both the same: text, caret and anchor.
    bool same(const QString& what) {
        const QString plainText =
            plain.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
        const QString ours = text();
        const QTextCursor theirs = plain.textCursor();
        const QTextCursor mine = control.textCursor();
        const int caret = plainOffset(control, mine.position());
        const int anchor = plainOffset(control, mine.anchor());
        if (ours == plainText && caret == theirs.position() && anchor == theirs.anchor()) {
            return true;
        }
        qWarning().noquote() << what << "caret" << caret << "/" << theirs.position() << "anchor"
                             << anchor << "/" << theirs.anchor()
                             << "text same:" << (ours == plainText) << "lengths" << ours.size()
                             << "/" << plainText.size();
        return false;
    }

    // Where the control's storage has a boundary, in the plain editor's offsets: the starts of
    // blocks after the first (a group's or a piece's) and the lines inside a group, a few of
    // each kind, with the document's ends.
    QList<int> boundaries() const {
        QList<int> groups;
        QList<int> pieces;
        QList<int> inGroups;
        const QTextDocument* document = control.document();
        for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
            QList<int>& kind = paragraphs::continues(block) ? pieces : groups;
            if (kind.size() < 4) {
                kind << plainOffset(control, block.position());
            }
            const qsizetype separator = block.text().indexOf(QChar::LineSeparator);
            if (linegroups::grouped(*document) && separator >= 0 && inGroups.size() < 3) {
                inGroups << plainOffset(control, block.position() + int(separator) + 1);
            }
        }
        QList<int> out{0, int(lines.size())};
        for (const QList<int>& kind : {groups, pieces, inGroups}) {
            for (int at : kind) {
                for (int near : {at - 1, at, at + 1}) {
                    if (near >= 0 && near <= lines.size() && !out.contains(near)) {
                        out << near;
                    }
                }
            }
        }
        return out;
    }

    // Whether the plain offset falls in a piece after a long line's first: that row shows its
    // characters from the left edge, where the plain editor's one row has them far to the right.
    bool inLaterPiece(int offset) {
        place(offset);
        return paragraphs::continues(control.textCursor().block());
    }

    const QString lines;
    QString path;
    RichTextControl control;
    QPlainTextEdit plain;
};

struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool vertical;
};

const Key kKeys[] = {
    {"Left", Qt::Key_Left, {}, false},
    {"Right", Qt::Key_Right, {}, false},
    {"Home", Qt::Key_Home, {}, false},
    {"End", Qt::Key_End, {}, false},
    {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, false},
    {"Shift+End", Qt::Key_End, Qt::ShiftModifier, false},
    {"Up", Qt::Key_Up, {}, true},
    {"Down", Qt::Key_Down, {}, true},
    {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, true},
    {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, true},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, false},
    {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, false},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, false},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, false},
    {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, false},
    {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, false},
    {"Backspace", Qt::Key_Backspace, {}, false},
    {"Delete", Qt::Key_Delete, {}, false},
    {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, false},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, false},
    {"Return", Qt::Key_Return, {}, false},
    {"x", Qt::Key_X, {}, false},
};

// Sends the key to both, as the keyboard would.
void press(QWidget* view, const Key& key) {
    const QString text = key.key == Qt::Key_X        ? QStringLiteral("x")
                         : key.key == Qt::Key_Return ? QStringLiteral("\r")
                                                     : QString();
    QTest::sendKeyEvent(QTest::KeyAction::Click, view, Qt::Key(key.key), text, key.modifiers);
}

// Whether the two views show the same: their text may lie a pixel apart vertically (the plain
// editor scrolls within one block by lines of fractional height, the control to a block's top).
bool looksAlike(QPlainTextEdit& one, QPlainTextEdit& other) {
    const QImage a = one.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = other.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) {
        return false;
    }
    qsizetype fewest = a.width() * a.height();
    for (int dy : {-1, 0, 1}) {
        qsizetype differ = 0;
        for (int y = 1; y + 1 < a.height(); ++y) {
            const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y + dy));
            differ += std::inner_product(left, left + a.width(), right, qsizetype(0), std::plus<>(),
                                         std::not_equal_to<>());
        }
        fewest = std::min(fewest, differ);
    }
    if (fewest > 64) {
        qWarning() << "pixels that differ:" << fewest;
        return false;
    }
    return true;
}

}  // namespace
Q_DECLARE_METATYPE(Fixture)

class TestLikePlain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::clipboard()->clear(); }
    void keysAtBoundaries_data();
    void keysAtBoundaries();
    void clicksAtBoundaries_data() { keysAtBoundaries_data(); }
    void clicksAtBoundaries();
    void cutAndPasteLines_data() { keysAtBoundaries_data(); }
    void cutAndPasteLines();
    void dropLines_data() { keysAtBoundaries_data(); }
    void dropLines();
    void inputMethodAtBoundaries_data() { keysAtBoundaries_data(); }
    void inputMethodAtBoundaries();
    void ownLineSeparatorThroughTheClipboard();
    void accessibleTextAtBoundaries_data() { keysAtBoundaries_data(); }
    void accessibleTextAtBoundaries();
    void wrappedRowsRunAcrossPieces_data();
    void wrappedRowsRunAcrossPieces();

private:
    QTemporaryDir dir_;
};

void TestLikePlain::keysAtBoundaries_data() {
    QTest::addColumn<Fixture>("fixture");
    const QStringList ascii = shortLines("alpha beta");
    QTest::newRow("LF") << Fixture{ascii, joined(ascii, {"\n"})};
    QTest::newRow("CRLF") << Fixture{ascii, joined(ascii, {"\r\n"})};
    QTest::newRow("CR") << Fixture{ascii, joined(ascii, {"\r"})};
    QTest::newRow("mixed") << Fixture{ascii, joined(ascii, {"\r\n", "\n", "\r"})};
    const QStringList japanese = shortLines(QStringLiteral("日本語の行"));
    QTest::newRow("Shift_JIS") << Fixture{japanese, joined(japanese, {"\r\n"}, "Shift_JIS")};
    QTest::newRow("EUC-JP") << Fixture{japanese, joined(japanese, {"\n"}, "EUC-JP")};
    QStringList separators = shortLines("sep");
    separators[5] = QStringLiteral("one\u2028two three");
    separators[40] = QStringLiteral("para\u2029graph");
    // U+2029 ends a line in a file, as a break does.
    QStringList separatorLines = separators;
    separatorLines.replace(40, QStringLiteral("para"));
    separatorLines.insert(41, QStringLiteral("graph"));
    QTest::newRow("U+2028/U+2029") << Fixture{separatorLines, joined(separators, {"\n"})};
    QStringList code{QStringLiteral("<script>"), codeLine(), QStringLiteral("</script>"), QString(),
                     QStringLiteral("end")};
    QTest::newRow("long code line") << Fixture{code, joined(code, {"\n"})};
    QStringList prose{QStringLiteral("前の行"), proseLine(), QStringLiteral("後の行")};
    QTest::newRow("long Japanese line") << Fixture{prose, joined(prose, {"\r\n"}, "Shift_JIS")};
    QStringList rich{QStringLiteral("rich text"), codeLine(), QStringLiteral("last words")};
    QTest::newRow("RTF, a long paragraph") << Fixture{rich, {}};
    // The same kinds of text in small blocks: a boundary every few characters.
    QStringList small = shortLines(QStringLiteral("ab"));
    const QString script = QStringLiteral("var a=f(x,1);var b=g(y,2);").repeated(3);
    small.insert(20, script);
    small.insert(40, QStringLiteral("日本語の文章、続きます。").repeated(5));
    QTest::newRow("small blocks, LF") << Fixture{small, joined(small, {"\n"}), kSmall};
    QTest::newRow("small blocks, Shift_JIS CRLF")
        << Fixture{small, joined(small, {"\r\n"}, "Shift_JIS"), kSmall};
    QStringList smallRich{QStringLiteral("rich"), script, QStringLiteral("end")};
    QTest::newRow("small blocks, RTF") << Fixture{smallRich, {}, kSmall};
}

void TestLikePlain::keysAtBoundaries() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    for (int at : twins.boundaries()) {
        const bool laterPiece = twins.inLaterPiece(at);
        for (const Key& key : kKeys) {
            if (key.vertical && laterPiece) {
                continue;  // see inLaterPiece: the x that a vertical move keeps differs
            }
            twins.place(at);
            const bool undoable = !twins.control.document()->isUndoAvailable();
            press(&twins.control, key);
            press(&twins.plain, key);
            QVERIFY2(twins.same(QStringLiteral("%1 at %2").arg(key.name).arg(at)), key.name);
            // An edit is undone in one step, in both (Qt's Return in an empty block adds a
            // second step that changes no text: in a group's empty line there is none).
            if (undoable && twins.control.document()->isUndoAvailable()) {
                twins.control.EditUndo();
                twins.plain.undo();
                QVERIFY2(twins.text() == twins.lines,
                         qPrintable(QStringLiteral("undo of %1 at %2").arg(key.name).arg(at)));
                twins.control.document()->clearUndoRedoStacks();
                twins.plain.document()->clearUndoRedoStacks();
            }
        }
    }
}

void TestLikePlain::clicksAtBoundaries() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    const auto pointOf = [](QPlainTextEdit& view) { return view.cursorRect().center(); };
    // Each double click waits until it can no longer be taken for the start of a triple one:
    // a short interval keeps the waits short (the triple click follows at once).
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(150);
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    for (int at : twins.boundaries()) {
        if (at > 0 && twins.inLaterPiece(at - 1) != twins.inLaterPiece(at)) {
            // The pointer at a piece's start is at the left edge, not where the plain editor
            // shows that character: the caret is placed one character on, inside the piece.
            continue;
        }
        for (int clicks : {2, 3}) {
            twins.place(at);
            for (QPlainTextEdit* view :
                 {static_cast<QPlainTextEdit*>(&twins.control), &twins.plain}) {
                const QPoint point = pointOf(*view);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
                if (clicks == 3) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                }
            }
            QVERIFY(twins.same(QStringLiteral("%1 clicks at %2").arg(clicks).arg(at)));
            QTest::qWait(QApplication::doubleClickInterval() + 10);
        }
    }
}

void TestLikePlain::cutAndPasteLines() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    const QByteArray before = readBytes(twins.path);
    for (int at : twins.boundaries()) {
        QString ownCopy;
        // Two whole lines (from the start of the line that holds the offset), cut and pasted
        // back, then copied and pasted at the end: as in the plain editor, nothing is lost.
        twins.place(at);
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&twins.control), &twins.plain}) {
            QTest::keyClick(view, Qt::Key_Home);
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
            view->cut();
            if (view == &twins.control) {
                ownCopy = QApplication::clipboard()->text();
            }
            view->paste();
        }
        QVERIFY2(twins.text() == twins.lines, qPrintable(QString::number(at)));
        if (ownCopy.contains(QChar::LineSeparator)) {
            // The plain editor copies a line separator as a line feed and pastes a break for
            // it; here it stays the character it was (see ownLineSeparatorThroughTheClipboard).
            twins.plain.setPlainText(twins.lines);
            continue;
        }
        QVERIFY(twins.same(QStringLiteral("cut and paste at %1").arg(at)));
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&twins.control), &twins.plain}) {
            QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
            view->copy();
            view->moveCursor(QTextCursor::End);
            view->paste();
        }
        QVERIFY(twins.same(QStringLiteral("copy and paste at the end from %1").arg(at)));
        twins.control.EditUndo();
        twins.plain.undo();
        QCOMPARE(twins.text(), twins.lines);
    }
    // Saved after all that, the file is as it was (where its lines end alike: a pasted line
    // takes the file's most frequent ending).
    const qsizetype crlf = fixture.bytes.count("\r\n");
    const qsizetype cr = fixture.bytes.count('\r');
    const qsizetype lf = fixture.bytes.count('\n');
    if (!fixture.bytes.isEmpty() && ((cr == crlf && lf == crlf) || cr == 0 || lf == 0)) {
        QVERIFY(twins.control.SaveFile(twins.path, 1).ok);
        QCOMPARE(readBytes(twins.path), before);
    }
}

void TestLikePlain::dropLines() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    for (int at : twins.boundaries()) {
        // A whole line (from the start of the line that holds the offset, with its break)
        // dragged to the start of the line after the next: it lands there with its break.
        twins.place(at);
        const int line = twins.plain.textCursor().blockNumber();
        if (line + 2 >= twins.plain.document()->blockCount()) {
            continue;
        }
        const int target = twins.plain.document()->findBlockByNumber(line + 2).position();
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&twins.control), &twins.plain}) {
            QTest::keyClick(view, Qt::Key_Home);
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
            // What the view would drag: its copy of the selection, as the clipboard holds it.
            view->copy();
            const QMimeData* dragged = QApplication::clipboard()->mimeData();
            QTextCursor there(view->document());
            there.setPosition(view == &twins.control ? twins.control.toQtPosition(target + line + 2)
                                                     : target);
            const QPoint point = view->cursorRect(there).center();
            QDragEnterEvent enter(point, Qt::CopyAction, dragged, Qt::LeftButton, {});
            QApplication::sendEvent(view->viewport(), &enter);
            QDragMoveEvent move(point, Qt::CopyAction, dragged, Qt::LeftButton, {});
            QApplication::sendEvent(view->viewport(), &move);
            QVERIFY(move.isAccepted());
            QDropEvent drop(point, Qt::CopyAction, dragged, Qt::LeftButton, {});
            QApplication::sendEvent(view->viewport(), &drop);
        }
        QVERIFY(twins.same(QStringLiteral("line dropped from %1").arg(at)));
        twins.control.EditUndo();
        twins.plain.undo();
        QCOMPARE(twins.text(), twins.lines);
    }
}

void TestLikePlain::inputMethodAtBoundaries() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    for (int at : twins.boundaries()) {
        twins.place(at);
        for (QWidget* view :
             {static_cast<QWidget*>(&twins.control), static_cast<QWidget*>(&twins.plain)}) {
            QInputMethodEvent compose(QStringLiteral("にほん"), {});
            QApplication::sendEvent(view, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("日本"));
            QApplication::sendEvent(view, &commit);
        }
        QVERIFY(twins.same(QStringLiteral("committed at %1").arg(at)));
        twins.control.EditUndo();
        twins.plain.undo();
        QCOMPARE(twins.text(), twins.lines);
    }
}

void TestLikePlain::ownLineSeparatorThroughTheClipboard() {
    // A line separator of the file's own is a character of its line: cut, pasted back and saved,
    // it is still one. The plain editor would put a line feed on the clipboard for it (Qt's
    // plain text of a fragment), and paste a line break: here the clipboard carries it as it is.
    const QByteArray bytes = "first\none\xE2\x80\xA8two\nlast\n";
    writeBytes(dir_.filePath("own.txt"), bytes);
    RichTextControl control;
    QVERIFY(control.FillFromFile(dir_.filePath("own.txt"), 1).ok);
    control.SetSelStart(7);
    control.SetSelLength(9);
    QCOMPARE(control.SelText(), QStringLiteral("one\u2028two\r\n"));
    control.EditCut();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\u2028two\n"));
    control.EditPaste();
    QVERIFY(control.SaveFile(dir_.filePath("own.txt"), 1).ok);
    QCOMPARE(readBytes(dir_.filePath("own.txt")), bytes);
}

void TestLikePlain::accessibleTextAtBoundaries() {
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path());
    QAccessibleInterface* ours = QAccessible::queryAccessibleInterface(&twins.control);
    QAccessibleInterface* theirs = QAccessible::queryAccessibleInterface(&twins.plain);
    QVERIFY(ours && theirs);
    QCOMPARE(ours->role(), theirs->role());
    QAccessibleTextInterface* text = ours->textInterface();
    QAccessibleTextInterface* plain = theirs->textInterface();
    QVERIFY(text && plain && ours->editableTextInterface());
    QCOMPARE(text->characterCount(), plain->characterCount());
    QCOMPARE(text->text(0, text->characterCount()), plain->text(0, plain->characterCount()));
    QCOMPARE(ours->text(QAccessible::Value), theirs->text(QAccessible::Value));
    QList<int> offsets = twins.boundaries();
    // A line separator of the file's own breaks its line on screen, as in the plain editor.
    for (qsizetype at = twins.lines.indexOf(QChar::LineSeparator); at >= 0;
         at = twins.lines.indexOf(QChar::LineSeparator, at + 1)) {
        offsets << int(at) << int(at) + 1;
    }
    // The line before, at and after the offset. Qt's plain editor answers the line at the
    // offset when asked for the one after it, and the first line when asked for the one before
    // that: here the one after is the next line, and there is none before the first.
    const auto line = [](QAccessibleTextInterface* of, int at, int side) {
        int start = 0;
        int end = 0;
        const QString found =
            side < 0   ? of->textBeforeOffset(at, QAccessible::LineBoundary, &start, &end)
            : side > 0 ? of->textAfterOffset(at, QAccessible::LineBoundary, &start, &end)
                       : of->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        return QStringLiteral("%1..%2 %3").arg(start).arg(end).arg(found.left(20));
    };
    const int count = plain->characterCount();
    for (int at : offsets) {
        const QString where = QString::number(at);
        twins.place(at);
        QCOMPARE(text->cursorPosition(), plain->cursorPosition());
        int start = 0;
        int end = 0;
        plain->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        const QString before = start == 0 ? QStringLiteral("0..0 ") : line(plain, at, -1);
        const QString after =
            end >= count ? QStringLiteral("%1..%1 ").arg(count) : line(plain, end + 1, 0);
        QCOMPARE(line(text, at, -1), before);
        QCOMPARE(line(text, at, 0), line(plain, at, 0));
        QCOMPARE(line(text, at, 1), after);
        // A selection made here across the boundary reads as the plain editor's does, and one
        // set through the interface selects the same characters.
        const int from = std::max(0, at - 1);
        const int to = std::min(int(twins.lines.size()), at + 1);
        text->setSelection(0, from, to);
        plain->setSelection(0, from, to);
        QVERIFY(twins.same(QStringLiteral("selection set at ") + where));
        QCOMPARE(text->selectionCount(), plain->selectionCount());
        text->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(from, to));
        QCOMPARE(text->text(start, end), plain->text(from, to));
        text->setCursorPosition(at);
        plain->setCursorPosition(at);
        QVERIFY(twins.same(QStringLiteral("caret set at ") + where));
    }
    // What a screen reader types goes in as a plain editor takes it, as one step of undo.
    const int middle = offsets.size() > 2 ? offsets[2] : 0;
    ours->editableTextInterface()->insertText(middle, QStringLiteral("新しい\n行"));
    theirs->editableTextInterface()->insertText(middle, QStringLiteral("新しい\n行"));
    QCOMPARE(text->text(0, text->characterCount()), plain->text(0, plain->characterCount()));
    twins.control.EditUndo();
    QCOMPARE(twins.text(), twins.lines);
    // The edit lock holds for it as for the keyboard.
    twins.control.SetLocked(true);
    ours->editableTextInterface()->deleteText(0, 3);
    QCOMPARE(twins.text(), twins.lines);
    QVERIFY(ours->state().readOnly);
}

ZEPHALT_TEST_MAIN(TestLikePlain)
#include "tst_likeplain.moc"

void TestLikePlain::wrappedRowsRunAcrossPieces_data() {
    QTest::addColumn<Fixture>("fixture");
    QStringList code{QStringLiteral("<script>"), codeLine(), QStringLiteral("</script>")};
    QTest::newRow("long code line") << Fixture{code, joined(code, {"\n"})};
    QStringList prose{QStringLiteral("前の行"), proseLine(), QStringLiteral("後の行")};
    QTest::newRow("long Japanese line") << Fixture{prose, joined(prose, {"\r\n"}, "Shift_JIS")};
    QString words;
    for (int i = 0; words.size() < 12000; ++i) {
        words += QStringLiteral("The quick brown fox %1 jumps over the lazy dog. ").arg(i);
    }
    QStringList english{QStringLiteral("first"), words, QStringLiteral("last")};
    QTest::newRow("long English line") << Fixture{english, joined(english, {"\n"})};
    QStringList rich{QStringLiteral("rich text"), codeLine(), QStringLiteral("last words")};
    QTest::newRow("RTF, a long paragraph") << Fixture{rich, {}};
    // Pieces of 150 characters: two or three rows each, a boundary on every other row.
    constexpr TextSizes kMedium{3, 16, 400, 150};
    QTest::newRow("medium pieces, code") << Fixture{code, joined(code, {"\n"}), kMedium};
    QTest::newRow("medium pieces, Japanese")
        << Fixture{prose, joined(prose, {"\n"}, "EUC-JP"), kMedium};
    QTest::newRow("medium pieces, English") << Fixture{english, joined(english, {"\n"}), kMedium};
}

void TestLikePlain::wrappedRowsRunAcrossPieces() {
    // While lines wrap, a long line's rows are as wide as the window, as in the plain editor,
    // wherever its pieces end: every character on the same row at the same x, the same rows
    // counted, the same keys, clicks, painting and scrolling.
    QFETCH(Fixture, fixture);
    Twins twins(fixture, dir_.path(), true);
    RichTextControl& control = twins.control;
    QPlainTextEdit& plain = twins.plain;
    auto* layout = static_cast<ParagraphLayout*>(control.document()->documentLayout());
    QAbstractTextDocumentLayout* plainLayout = plain.document()->documentLayout();
    for (int width : {700, 517}) {
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&control), &plain}) {
            view->resize(width, 400);
            view->clearFocus();
        }
        QCoreApplication::processEvents();
        const QString at = QStringLiteral(" (width %1)").arg(width);

        // Rows and x of every character, as laid out fresh and after the edits below.
        const auto sameRows = [&](const QString& when) {
            for (QTextBlock block = plain.document()->begin(); block.isValid();
                 block = block.next()) {
                plainLayout->blockBoundingRect(block);
            }
            for (QTextBlock block = plain.document()->begin(); block.isValid();
                 block = block.next()) {
                for (int i = 0; i < block.length(); ++i) {
                    const QTextLine line = block.layout()->lineForTextPosition(i);
                    const int program = block.position() + i + block.blockNumber();
                    const int q = control.toQtPosition(program);
                    const QTextBlock ours = control.document()->findBlock(q);
                    layout->blockBoundingRect(ours);
                    const QTextLine mine = ours.layout()->lineForTextPosition(q - ours.position());
                    const int row = block.firstLineNumber() + line.lineNumber();
                    const qreal x = line.cursorToX(i);
                    const qreal myX = mine.cursorToX(q - ours.position());
                    if (control.LineFromPosition(program) != row || std::abs(myX - x) > 1) {
                        qWarning().noquote()
                            << QStringLiteral(
                                   "line %1 character %2: row %3 x %4, plain row %5 "
                                   "x %6")
                                   .arg(block.blockNumber())
                                   .arg(i)
                                   .arg(control.LineFromPosition(program))
                                   .arg(myX)
                                   .arg(row)
                                   .arg(x)
                            << when << at;
                        return false;
                    }
                }
            }
            return true;
        };
        QVERIFY(sameRows(QStringLiteral("laid out")));
        QList<QTextBlock> running;
        for (QTextBlock block = control.document()->begin(); block.isValid();
             block = block.next()) {
            if (layout->continuesRow(block)) {
                running << block;
            }
        }
        QVERIFY2(!running.isEmpty(), qPrintable(at));

        // The keys at the boundaries, vertical ones too.
        for (int boundary : twins.boundaries()) {
            for (const Key& key : kKeys) {
                twins.place(boundary);
                press(&control, key);
                press(&plain, key);
                // (After an edit the rows of the pieces after the first few follow from the
                // event loop.)
                QTRY_VERIFY(layout->settled());
                QVERIFY2(twins.same(QStringLiteral("%1 at %2").arg(key.name).arg(boundary) + at),
                         key.name);
                if (twins.text() != twins.lines) {
                    control.EditUndo();
                    plain.undo();
                    QCOMPARE(twins.text(), twins.lines);
                    QTRY_VERIFY(layout->settled());
                }
            }
        }
        QVERIFY(sameRows(QStringLiteral("after the keys, their edits undone")));

        // A click either side of where a row runs on into the next piece, and a drag across.
        for (const QTextBlock& block : running.mid(0, 3)) {
            const int start = block.position();
            const QTextLine last =
                block.previous().layout()->lineAt(block.previous().layout()->lineCount() - 1);
            const int rowStart = block.previous().position() + last.textStart();
            QTextCursor cursor = control.textCursor();
            cursor.setPosition(start + 2);
            control.setTextCursor(cursor);
            control.ensureCursorVisible();
            for (int q : {rowStart + 1, start - 2, start + 2}) {
                cursor.setPosition(q);
                const QPoint point = control.cursorRect(cursor).center();
                QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, point);
                QCOMPARE(control.textCursor().position(), q);
            }
            cursor.setPosition(rowStart + 1);
            const QPoint from = control.cursorRect(cursor).center();
            cursor.setPosition(start + 3);
            const QPoint to = control.cursorRect(cursor).center();
            QTest::mousePress(control.viewport(), Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, control.viewport()->mapToGlobal(to),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(control.viewport(), &move);
            QTest::mouseRelease(control.viewport(), Qt::LeftButton, {}, to);
            QCOMPARE(control.textCursor().anchor(), rowStart + 1);
            QCOMPARE(control.textCursor().position(), start + 3);
            QTest::qWait(QApplication::doubleClickInterval() + 10);
        }

        // Painted alike with such a row at the top of the view, the caret hidden.
        const int row = control.LineFromPosition(control.toProgramPosition(running[0].position()));
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&control), &plain}) {
            view->moveCursor(QTextCursor::Start);
            view->clearFocus();
            view->verticalScrollBar()->setValue(row);
        }
        QCoreApplication::processEvents();
        QCOMPARE(control.verticalScrollBar()->value(), plain.verticalScrollBar()->value());
        QVERIFY2(looksAlike(control, plain), qPrintable(at));

        // Scrolled to the end: the same last row at the bottom.
        QTRY_COMPARE(control.verticalScrollBar()->maximum(), plain.verticalScrollBar()->maximum());
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&control), &plain}) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        }
        QCoreApplication::processEvents();
        QVERIFY2(looksAlike(control, plain), qPrintable(QStringLiteral("at the end") + at));
    }
}
