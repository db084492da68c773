#include "document/ParagraphLayout.h"

#include <QFontMetricsF>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// Lines that do not wrap get a width no view reaches.
constexpr qreal kUnbounded = 1e7;
// Characters from which a paragraph keeps its shaped glyphs.
constexpr int kLongBlock = 4096;
// Blocks that keep theirs because they were shown or asked about lately: many screenfuls (a
// page step asks about more blocks than it shows), up to a bound on their characters (a shaped
// character takes some 40 bytes).
constexpr qsizetype kShapedNearBlocks = 4096;
constexpr qsizetype kShapedNearCharacters = 1 << 20;
}  // namespace

ParagraphLayout::ParagraphLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

const paragraphs::Index& ParagraphLayout::pieces() const {
    static const paragraphs::Index none;
    const TextStore* store = TextStore::of(*document());
    return store ? store->pieces() : none;
}

const linegroups::Index& ParagraphLayout::groups() const {
    static const linegroups::Index none;
    const TextStore* store = TextStore::of(*document());
    return store ? store->groups() : none;
}

QRectF ParagraphLayout::blockBoundingRect(const QTextBlock& block) const {
    // Every caller (painting, the caret, hit tests) asks for a block's rectangle before it uses
    // its lines: the base lays the block out when needed, and its lines are placed here.
    if (block.length() > kLongBlock) {
        // Shaped once and kept while shown: the caret, the selection and the painting would
        // shape a long paragraph again each (seconds for one of 100 000 formatting runs).
        block.layout()->setCacheEnabled(true);
    } else {
        keepShapedWhileNear(block);
    }
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    align(block);
    return rect;
}

void ParagraphLayout::keepShapedWhileNear(const QTextBlock& block) const {
    // Laid out for a repaint, the caret or a page step, a block would be shaped for its lines,
    // let its glyphs go, and be shaped again for the caret's place and again to be painted:
    // the blocks asked about lately keep theirs. The oldest of them let theirs go.
    QTextLayout* layout = block.layout();
    if (layout->cacheEnabled()) {
        return;
    }
    layout->setCacheEnabled(true);
    shapedNear_.append({block.position(), block.length()});
    shapedNearCharacters_ += block.length();
    while (shapedNear_.size() > kShapedNearBlocks ||
           shapedNearCharacters_ > kShapedNearCharacters) {
        const auto [start, length] = shapedNear_.takeFirst();
        shapedNearCharacters_ -= length;
        const QTextBlock oldest = document()->findBlock(start);
        if (oldest.isValid() && oldest != block && oldest.length() <= kLongBlock &&
            (shaped_.isNull() || oldest != shaped_.block()) && oldest.layout()->cacheEnabled()) {
            // An empty layout without the cache lets the glyphs go; the block is laid out again
            // when it is shown.
            QTextLayout* old = oldest.layout();
            old->setCacheEnabled(false);
            old->beginLayout();
            old->endLayout();
        }
    }
}

void ParagraphLayout::keepShaped(const QTextBlock& block) {
    if (shaped_.isNull()) {
        shaped_ = QTextCursor(document());
    }
    const QTextBlock before = shaped_.block();
    if (before == block) {
        return;
    }
    if (before.isValid() && before.length() <= kLongBlock) {
        before.layout()->setCacheEnabled(false);
    }
    block.layout()->setCacheEnabled(true);
    shaped_.setPosition(block.position());
}

void ParagraphLayout::setViewWidth(qreal width) {
    if (width != viewWidth_) {
        viewWidth_ = width;
        // The view wraps at its width: a new one wraps every paragraph anew.
        invalidateRows();
        requestUpdate();
    }
}

void ParagraphLayout::align(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        return;
    }
    const Qt::Alignment alignment = QStyle::visualAlignment(
        block.textDirection(), block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    const qreal share = alignment & Qt::AlignRight ? 1.0 : alignment & Qt::AlignHCenter ? 0.5 : 0.0;
    const qreal margin = document()->documentMargin();
    // Wrapped lines align within their width; lines that do not wrap within the view.
    const bool wrapped = layout->textOption().wrapMode() != QTextOption::NoWrap;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal room =
            wrapped && line.width() < kUnbounded ? line.width() : viewWidth_ - 2 * margin;
        const qreal x = margin + share * std::max<qreal>(0, room - line.naturalTextWidth());
        if (line.x() != x) {
            line.setPosition(QPointF(x, line.y()));
        }
    }
}

void ParagraphLayout::documentChanged(int from, int removed, int added) {
    // The blocks that keep their glyphs move with the text; those whose start went are gone.
    shapedNear_.removeIf([&](const std::pair<int, int>& near) {
        const bool gone = near.first > from && near.first < from + removed;
        shapedNearCharacters_ -= gone ? near.second : 0;
        return gone;
    });
    for (auto& [start, length] : shapedNear_) {
        if (start > from) {
            start += added - removed;
        }
    }
    inChange_ = true;
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    inChange_ = false;
    if (!allRowsStale_) {
        staleRanges_.append({from, from + added});
    }
    if (groups().count() > 0) {
        countGroupRows(from, from + added);
    }
}

QSizeF ParagraphLayout::documentSize() const {
    // While a change is being laid out its new blocks have one row each until it is done.
    if (!inChange_ && groups().count() > 0 &&
        document()->lineCount() < document()->blockCount() + groups().count()) {
        countGroupRows(0, document()->characterCount(), false);
    }
    return QPlainTextDocumentLayout::documentSize();
}

void ParagraphLayout::countGroupRows(int from, int to, bool announce) const {
    // The base counts one row for a block it has not laid out; a group has one a line at
    // least (exactly, without wrapping), which the scroll bar and the view's top line need
    // before it is laid out. A block laid out has its count from its layout, no less.
    const int before = document()->lineCount();
    QTextBlock block = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(to);
    const int end = last.isValid() ? last.blockNumber() : document()->blockCount() - 1;
    for (int n = block.blockNumber(); block.isValid() && n <= end; block = block.next(), ++n) {
        const int rows = groups().inBlock(n) + 1;
        if (block.lineCount() < rows) {
            block.setLineCount(rows);
        }
    }
    if (announce && document()->lineCount() != before) {
        emit const_cast<ParagraphLayout*>(this)->documentSizeChanged(documentSize());
    }
}

void ParagraphLayout::invalidateRows() {
    allRowsStale_ = true;
    staleRanges_.clear();
}

int ParagraphLayout::rowsIfEachLineFits(const QTextBlock& block) const {
    // A line is no wider than the sum of its characters' advances, each in its run's font (a
    // tab as a whole stop): a short one needs no shaping to show that it fits. Most lines of a
    // large file are such. The block's rows, one a line, if each fits; else 0.
    if (document()->defaultFont() != measuredFont_) {
        measuredFont_ = document()->defaultFont();
        faces_.clear();
    }
    const qreal tabStop = document()->defaultTextOption().tabStopDistance();
    // Shaping only narrows a line of these scripts (kerning): a little room to spare.
    const qreal room = viewWidth_ - 2 * document()->documentMargin() - 2 * cursorWidth();
    int rows = 1;
    qreal width = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        Face& face = faces_[fragment.charFormatIndex()];
        if (!face.metrics) {
            QFont font = fragment.charFormat().font();
            face.metrics.emplace(font.resolve(measuredFont_));
        }
        for (const QChar c : fragment.text()) {
            if (c.isSurrogate()) {
                return 0;  // emoji and the like: faces of their own
            }
            if (c == QChar::LineSeparator) {
                ++rows;
                width = 0;
                continue;
            }
            if (c == u'\t') {
                width += tabStop;
                continue;
            }
            auto found = face.advances.constFind(c.unicode());
            if (found == face.advances.constEnd()) {
                found = face.advances.insert(c.unicode(), face.metrics->horizontalAdvance(c));
            }
            width += *found;
            if (width * 1.02 > room) {
                return 0;
            }
        }
    }
    return rows;
}

void ParagraphLayout::countRows(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (layout->lineCount() > 0) {
        return;  // laid out at the current width, and its count set with it
    }
    if (const int rows = rowsIfEachLineFits(block); rows > 0) {
        if (block.lineCount() != rows) {
            const_cast<QTextBlock&>(block).setLineCount(rows);
        }
        return;
    }
    // Laid out for its count, which the base keeps in the block map, and its lines let go:
    // a block out of view is laid out again when it comes into view.
    ensureBlockLayout(block);
    layout->clearLayout();
}

void ParagraphLayout::countStaleRows() const {
    if (!allRowsStale_ && staleRanges_.isEmpty()) {
        return;
    }
    const int before = document()->lineCount();
    {
        // One size change for all, not one per block counted.
        const QSignalBlocker quiet(const_cast<ParagraphLayout*>(this));
        if (allRowsStale_) {
            for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
                countRows(block);
            }
        } else {
            for (const auto& [from, to] : staleRanges_) {
                for (QTextBlock block = document()->findBlock(from);
                     block.isValid() && block.position() <= to; block = block.next()) {
                    countRows(block);
                }
            }
        }
    }
    allRowsStale_ = false;
    staleRanges_.clear();
    if (document()->lineCount() != before) {
        emit const_cast<ParagraphLayout*>(this)->documentSizeChanged(documentSize());
    }
}

int ParagraphLayout::rowOf(int position) const {
    countStaleRows();
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) {
        return std::max(0, document()->lineCount() - 1);
    }
    ensureBlockLayout(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return block.firstLineNumber() + std::max(0, line.isValid() ? line.lineNumber() : 0);
}
