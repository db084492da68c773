// Page Down and Page Up in the text control, against a bare QPlainTextEdit showing the same text
// at the same size: the control works its page steps out in rows, and takes keys that arrive
// together as one move.
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "../support/TestHome.h"
#include "text/LineGroups.h"
#include "document/RichTextControl.h"

namespace {

// Japanese lines of many lengths, some wider than the view.
QStringList japaneseLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << QStringLiteral("%1 行目の文章です。").arg(i) +
                     QStringLiteral("かな漢字カナ").repeated(i % 13);
    }
    return lines;
}

// The lines written to a file in the folder and opened in the control.
bool openLines(RichTextControl& control, const QTemporaryDir& dir, const QStringList& lines) {
    const QString path = dir.filePath("lines.txt");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(lines.join("\n").toUtf8()) > 0 &&
           file.flush() && control.FillFromFile(path, 1).ok;
}

// Every seventh line in a larger size (rows of two heights), and a line of emoji, drawn in a
// face of their own.
void mixHeights(QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockNumber() % 7 == 3) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat large;
            large.setFontPointSize(18);
            cursor.mergeCharFormat(large);
        }
    }
    QTextCursor(document->findBlockByNumber(10)).insertText(QStringLiteral("😀😀😀 "));
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int times;
};

struct State {
    int position;
    int anchor;
    int top;
    bool operator==(const State&) const = default;
};

State stateOf(const QPlainTextEdit& view) {
    return {view.textCursor().position(), view.textCursor().anchor(),
            view.verticalScrollBar()->value()};
}

QString describe(const State& state) {
    return QStringLiteral("caret %1, anchor %2, top row %3")
        .arg(state.position)
        .arg(state.anchor)
        .arg(state.top);
}

// The control and the bare view side by side, shown at one size, the caret at the start.
struct Twins {
    RichTextControl control;
    QPlainTextEdit bare;

    bool show() {
        bare.setFont(control.font());
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&control), &bare}) {
            view->resize(420, 300);
            view->show();
            if (!QTest::qWaitForWindowExposed(view)) {
                return false;
            }
            view->moveCursor(QTextCursor::Start);
        }
        QApplication::processEvents();
        return true;
    }
};

// The keys pressed one at a time, each taken before the next.
void press(QWidget* view, const Key& key) {
    for (int i = 0; i < key.times; ++i) {
        QTest::keyClick(view, key.key, key.modifiers);
        QApplication::processEvents();
    }
}

// The keys delivered together, as the window system hands over keys pressed in quick
// succession; text: what a key types, if it does.
void postTogether(QWidget* view, const QList<Key>& keys, const QString& text = {}) {
    for (const Key& key : keys) {
        for (int i = 0; i < key.times; ++i) {
            const QString typed = key.key == Qt::Key_X ? text : QString();
            QCoreApplication::postEvent(
                view, new QKeyEvent(QEvent::KeyPress, key.key, key.modifiers, typed));
            QCoreApplication::postEvent(
                view, new QKeyEvent(QEvent::KeyRelease, key.key, key.modifiers, typed));
        }
    }
    QApplication::processEvents();
}

// The lines of the document laid out, in all its blocks.
int linesLaidOut(const QTextDocument* document) {
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        lines += block.layout()->lineCount();
    }
    return lines;
}

const QList<Key> kThroughTheText = {
    {Qt::Key_PageDown, Qt::NoModifier, 3},
    {Qt::Key_PageUp, Qt::NoModifier, 1},
    {Qt::Key_End, Qt::NoModifier, 1},  // far right: the lines passed are shorter
    {Qt::Key_PageDown, Qt::ShiftModifier, 2},
    {Qt::Key_Down, Qt::NoModifier, 4},
    {Qt::Key_PageDown, Qt::NoModifier, 40},  // past the end
    {Qt::Key_PageUp, Qt::ShiftModifier, 3},
    {Qt::Key_PageUp, Qt::NoModifier, 45},  // past the start
    {Qt::Key_PageDown, Qt::NoModifier, 2},
};

}  // namespace

class TestPageKeys : public QObject {
    Q_OBJECT
private slots:
    void stepsAsAPlainView_data();
    void stepsAsAPlainView();
    void keysThatComeTogetherMoveOnce_data();
    void keysThatComeTogetherMoveOnce();
    void keysPendingWhenTheControlGoesAway();
    void theScrollBarRepaintsWhenItLooksDifferent();
};

void TestPageKeys::stepsAsAPlainView_data() {
    QTest::addColumn<bool>("fromFile");  // its lines held in groups
    QTest::addColumn<bool>("mixed");     // rows of different heights
    QTest::newRow("the lines of a file") << true << false;
    QTest::newRow("rows of different heights") << false << true;
}

void TestPageKeys::stepsAsAPlainView() {
    // One key at a time, every row is laid out when it is measured: the caret, the selection
    // and the view's top row are where the bare view puts them after every key, at the ends of
    // the text too, and the caret keeps its x across the lines it passes.
    QFETCH(bool, fromFile);
    QFETCH(bool, mixed);
    const QStringList lines = japaneseLines(400);
    Twins twins;
    QTemporaryDir dir;
    if (fromFile) {
        QVERIFY(openLines(twins.control, dir, lines));
        QVERIFY(linegroups::grouped(*twins.control.document()));
    } else {
        twins.control.SetText(lines.join("\r\n"));
    }
    twins.bare.setPlainText(lines.join("\n"));
    if (mixed) {
        mixHeights(twins.control.document());
        mixHeights(twins.bare.document());
    }
    QVERIFY(twins.show());
    // Views of heights a row apart and less, so that the last row shown whole, the margin
    // above the first row and below the last, fit in every way.
    for (int height = 300; height < 318; height += 3) {
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&twins.control), &twins.bare}) {
            view->resize(420, height);
            view->moveCursor(QTextCursor::Start);
        }
        QApplication::processEvents();
        QCOMPARE(twins.control.verticalScrollBar()->maximum(),
                 twins.bare.verticalScrollBar()->maximum());
        int step = 0;
        for (const Key& key : kThroughTheText) {
            for (int i = 0; i < key.times; ++i, ++step) {
                press(&twins.control, {key.key, key.modifiers, 1});
                press(&twins.bare, {key.key, key.modifiers, 1});
                QVERIFY2(stateOf(twins.control) == stateOf(twins.bare),
                         qPrintable(QStringLiteral("%1 px high, key %2: %3 against %4")
                                        .arg(height)
                                        .arg(step)
                                        .arg(describe(stateOf(twins.control)))
                                        .arg(describe(stateOf(twins.bare)))));
            }
        }
        // A click beside the slider pages the view; the caret stays.
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&twins.control), &twins.bare}) {
            QScrollBar* bar = view->verticalScrollBar();
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              QPoint(bar->width() / 2, bar->height() - 20));
            QApplication::processEvents();
        }
        QVERIFY2(stateOf(twins.control) == stateOf(twins.bare),
                 qPrintable(QStringLiteral("%1 px high, a click beside the slider: %2 against %3")
                                .arg(height)
                                .arg(describe(stateOf(twins.control)))
                                .arg(describe(stateOf(twins.bare)))));
    }
}

void TestPageKeys::keysThatComeTogetherMoveOnce_data() {
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<int>("maxPagesLaidOut");  // -1: not counted
    QTest::newRow("down, a run of 30") << QList<Key>{{Qt::Key_PageDown, Qt::NoModifier, 30}} << 6;
    QTest::newRow("down past the end, then up past the start")
        << QList<Key>{{Qt::Key_PageDown, Qt::NoModifier, 60}, {Qt::Key_PageUp, Qt::NoModifier, 70}}
        << -1;
    QTest::newRow("selecting, then moving on")
        << QList<Key>{{Qt::Key_PageDown, Qt::ShiftModifier, 12},
                      {Qt::Key_PageDown, Qt::NoModifier, 5}}
        << -1;
    QTest::newRow("a key typed among them") << QList<Key>{{Qt::Key_PageDown, Qt::NoModifier, 10},
                                                          {Qt::Key_X, Qt::NoModifier, 1},
                                                          {Qt::Key_PageDown, Qt::NoModifier, 5}}
                                            << -1;
}

void TestPageKeys::keysThatComeTogetherMoveOnce() {
    // Keys delivered together end where the same keys one at a time take the bare view, and
    // lay out only the page they end on (and the next), not every page on the way.
    QFETCH(QList<Key>, keys);
    QFETCH(int, maxPagesLaidOut);
    const QStringList lines = japaneseLines(1500);
    Twins twins;
    QTemporaryDir dir;
    QVERIFY(openLines(twins.control, dir, lines));
    twins.bare.setPlainText(lines.join("\n"));
    QVERIFY(twins.show());
    const int before = linesLaidOut(twins.control.document());
    postTogether(&twins.control, keys, QStringLiteral("x"));
    for (const Key& key : keys) {
        press(&twins.bare, key);
    }
    QVERIFY2(stateOf(twins.control) == stateOf(twins.bare),
             qPrintable(QStringLiteral("%1 against %2")
                            .arg(describe(stateOf(twins.control)))
                            .arg(describe(stateOf(twins.bare)))));
    QCOMPARE(twins.control.toPlainText().replace(QChar::LineSeparator, u'\n'),
             twins.bare.toPlainText());
    if (maxPagesLaidOut > 0) {
        const int rowsShown =
            twins.bare.viewport()->height() / twins.bare.fontMetrics().lineSpacing();
        const int laidOut = linesLaidOut(twins.control.document()) - before;
        QVERIFY2(
            laidOut <= maxPagesLaidOut * rowsShown,
            qPrintable(QStringLiteral("%1 lines laid out, %2 a page").arg(laidOut).arg(rowsShown)));
    }
}

void TestPageKeys::keysPendingWhenTheControlGoesAway() {
    // A key taken and not yet stepped when the control is deleted: nothing steps a view that
    // is going or gone, while it goes (its hiding is an event) or after.
    auto* control = new RichTextControl;
    control->SetText(japaneseLines(500).join("\r\n"));
    control->resize(400, 300);
    control->show();
    QVERIFY(QTest::qWaitForWindowExposed(control));
    QTest::keyClick(control, Qt::Key_PageDown);
    delete control;
    QApplication::processEvents();
}

void TestPageKeys::theScrollBarRepaintsWhenItLooksDifferent() {
    // The control's bar skips the repaint of a value that leaves its slider and its arrows as
    // they are, and looks as a plain bar at that value does, after every change.
    RichTextControl control;
    QScrollBar* quiet = control.verticalScrollBar();
    QScrollBar plain(Qt::Vertical);
    for (QScrollBar* bar : {quiet, &plain}) {
        bar->setParent(nullptr);
        bar->setRange(0, 100000);
        bar->setPageStep(20);
        bar->resize(16, 300);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
    }
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    quiet->installEventFilter(&paints);
    const struct {
        int value;
        bool repaints;
    } kChanges[] = {{17, true},     {34, false},   {51, false},    {50000, true}, {50017, false},
                    {100000, true}, {99983, true}, {99966, false}, {0, true}};
    for (const auto& change : kChanges) {
        paints.count = 0;
        quiet->setValue(change.value);
        plain.setValue(change.value);
        QApplication::processEvents();
        QCOMPARE(paints.count > 0, change.repaints);
        QCOMPARE(quiet->grab().toImage(), plain.grab().toImage());
    }
    quiet->setParent(&control);
}

ZEPHALT_TEST_MAIN(TestPageKeys)
#include "tst_pagekeys.moc"
