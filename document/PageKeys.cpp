#include "document/PageKeys.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <limits>
#include <utility>

#include "document/PageSteps.h"

namespace {

// Milliseconds after a step when the next page is laid out: after the repaint, before a key held
// down repeats.
constexpr int kAheadMs = 10;

}  // namespace

// The heights of a document's rows, a block's lines each: of its laid out lines, or the
// estimate for a block not laid out, which is laid out first from a row on when asked to.
class RowHeights {
public:
    RowHeights(QTextDocument* document, qreal estimate)
        : document_(document), estimate_(estimate) {}

    // Rows from this one on are laid out when they are not yet.
    void layOutFrom(int row) { layOutFrom_ = row; }

    qreal operator()(int row) {
        if (!block_.isValid() || row < first_ || row >= first_ + block_.lineCount()) {
            block_ = document_->findBlockByLineNumber(row);
            if (!block_.isValid()) {
                return estimate_;
            }
            first_ = block_.firstLineNumber();
        }
        const QTextLayout* lines = block_.layout();
        if (lines->lineCount() == 0 && row >= layOutFrom_) {
            document_->documentLayout()->blockBoundingRect(block_);
        }
        const int line = row - first_;
        return line < lines->lineCount() ? lines->lineAt(line).height() : estimate_;
    }

private:
    QTextDocument* document_;
    qreal estimate_;
    int layOutFrom_ = std::numeric_limits<int>::max();
    QTextBlock block_;
    int first_ = 0;
};

namespace {

// The block's laid out line that holds the position in it.
QTextLine laidOutLine(const QTextBlock& block, int inBlock) {
    if (block.layout()->lineCount() == 0) {
        block.document()->documentLayout()->blockBoundingRect(block);
    }
    return block.layout()->lineForTextPosition(inBlock);
}

}  // namespace

PageKeys::PageKeys(QPlainTextEdit* view, std::function<QMimeData*()> selection)
    : QObject(view), view_(view), selection_(std::move(selection)) {
    // Once the page stepped to is painted.
    ahead_.setSingleShot(true);
    ahead_.setInterval(kAheadMs);
    connect(&ahead_, &QTimer::timeout, this, &PageKeys::layOutAhead);
}

bool PageKeys::take(QKeyEvent* event) {
    const bool moveDown = event->matches(QKeySequence::MoveToNextPage);
    const bool moveUp = event->matches(QKeySequence::MoveToPreviousPage);
    const bool selectDown = event->matches(QKeySequence::SelectNextPage);
    const bool selectUp = event->matches(QKeySequence::SelectPreviousPage);
    const Qt::TextInteractionFlags flags = view_->textInteractionFlags();
    // As the base takes them: selecting needs the keyboard to select, moving to select or edit.
    const bool select = (selectDown || selectUp) && (flags & Qt::TextSelectableByKeyboard);
    const bool move =
        (moveDown || moveUp) && (flags & (Qt::TextSelectableByKeyboard | Qt::TextEditable));
    if ((!select && !move) || view_->lineWrapMode() != QPlainTextEdit::NoWrap ||
        !view_->isVisible() || view_->viewport()->height() <= 0) {
        return false;
    }
    const bool down = moveDown || selectDown;
    if (count_ > 0 && (down != down_ || select != select_ || event->key() != key_ ||
                       int(event->modifiers()) != modifiers_)) {
        step();
    }
    if (count_++ == 0) {
        down_ = down;
        select_ = select;
        key_ = event->key();
        modifiers_ = int(event->modifiers());
        QCoreApplication::instance()->installEventFilter(this);
        QMetaObject::invokeMethod(this, &PageKeys::step, Qt::QueuedConnection);
    }
    event->accept();
    return true;
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->key() == key_ && int(key->modifiers()) == modifiers_) {
                return false;  // the same page key again: one more step
            }
            break;
        }
        case QEvent::Paint:
            // A widget being painted is not scrolled under its painter: the update request that
            // comes before a repaint takes the steps.
            return false;
        default:
            break;
    }
    step();
    return QObject::eventFilter(watched, event);
}

void PageKeys::step() {
    if (count_ == 0) {
        return;
    }
    const int count = std::exchange(count_, 0);
    QCoreApplication::instance()->removeEventFilter(this);

    // As the base does at every page step: the caret comes into view first.
    view_->ensureCursorVisible();
    QTextDocument* document = view_->document();
    QTextCursor cursor = view_->textCursor();
    const QTextBlock caretBlock = cursor.block();
    const QTextLine caretLine = laidOutLine(caretBlock, cursor.positionInBlock());
    RowHeights heights(document, caretLine.isValid() && caretLine.height() > 0
                                     ? caretLine.height()
                                     : QFontMetricsF(document->defaultFont()).height());
    QScrollBar* bar = view_->verticalScrollBar();
    const pagesteps::Rows rows = rowsOf(heights);
    pagesteps::Place place{bar->value(),
                           caretBlock.firstLineNumber() +
                               std::max(0, caretLine.isValid() ? caretLine.lineNumber() : 0)};
    const bool runs = cursor.position() == run_.caret && cursor.anchor() == run_.anchor &&
                      document->revision() == run_.revision;
    if (!runs) {
        run_.y = pagesteps::yOf(rows, place.top, place.caret);
    }
    // Where the caret goes across lines: the x that vertical moves keep.
    int x = cursor.verticalMovementX();
    if (x < 0 && caretLine.isValid()) {
        x = int(caretLine.cursorToX(cursor.positionInBlock()));
    }

    const auto stepOnce = [&](pagesteps::Place from) {
        return down_ ? pagesteps::down(rows, from, run_.y) : pagesteps::up(rows, from, run_.y);
    };
    for (int i = 0; i < count - 1; ++i) {
        place = stepOnce(place);
    }
    // The last step's rows from the top it comes to are shown: they are laid out and measured.
    // (One key alone: the rows before are those shown now, laid out already.)
    heights.layOutFrom(count > 1 ? stepOnce(place).top : 0);
    place = stepOnce(place);

    if (count > 1) {
        // Many pages on: the base would lay out the blocks on the way to find the distance to
        // scroll the view's pixels by, and none of them is left to be seen.
        view_->viewport()->setUpdatesEnabled(false);
        bar->setValue(place.top);
        view_->viewport()->setUpdatesEnabled(true);
    } else {
        bar->setValue(place.top);
    }
    const QTextBlock block = document->findBlockByLineNumber(place.caret);
    if (block.isValid()) {
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        const int line =
            std::clamp(place.caret - block.firstLineNumber(), 0, lines->lineCount() - 1);
        const int at = lines->lineCount() > 0 ? lines->lineAt(line).xToCursor(x) : 0;
        cursor.setPosition(block.position() + at,
                           select_ ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        cursor.setVerticalMovementX(x);
        view_->setTextCursor(cursor);
    }
    view_->ensureCursorVisible();
    if (select_ && cursor.hasSelection() && QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setMimeData(selection_(), QClipboard::Selection);
    }
    const QTextCursor now = view_->textCursor();
    run_ = {now.position(), now.anchor(), document->revision(), run_.y};
    ahead_.start();
}

pagesteps::Rows PageKeys::rowsOf(RowHeights& heights) const {
    pagesteps::Rows rows;
    rows.count = std::max(1, view_->document()->lineCount());
    rows.maxTop = view_->verticalScrollBar()->maximum();
    rows.view = view_->viewport()->height();
    rows.margin = view_->document()->documentMargin();
    rows.height = std::ref(heights);
    return rows;
}

void PageKeys::pageView(int action) {
    const bool down = action == QAbstractSlider::SliderPageStepAdd;
    if (!down && action != QAbstractSlider::SliderPageStepSub) {
        return;
    }
    step();
    QScrollBar* bar = view_->verticalScrollBar();
    QTextDocument* document = view_->document();
    RowHeights heights(document, QFontMetricsF(document->defaultFont()).height());
    heights.layOutFrom(bar->value());
    const pagesteps::Rows rows = rowsOf(heights);
    const pagesteps::Place from{bar->value(), bar->value()};
    // Only the view moves: where the caret would go is not asked for.
    bar->setSliderPosition(down ? pagesteps::down(rows, from, 0).top
                                : pagesteps::up(rows, from, 0).top);
}

void PageKeys::layOutAhead() {
    // The page that a next step the same way would show, laid out while the user looks at this
    // one: a key held down then repaints without shaping a page first.
    QTextDocument* document = view_->document();
    const QTextLayout* caret = view_->textCursor().block().layout();
    const qreal rowHeight = caret->lineCount() > 0 ? caret->lineAt(0).height() : 0;
    if (rowHeight <= 0) {
        return;
    }
    const int shown = int(view_->viewport()->height() / rowHeight) + 1;
    const int top = view_->verticalScrollBar()->value();
    const int from = down_ ? top + shown : std::max(0, top - shown);
    for (QTextBlock block = document->findBlockByLineNumber(from);
         block.isValid() && block.firstLineNumber() <= from + shown; block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);
    }
}
