#include "document/ParagraphLayout.h"

#include <QFontMetricsF>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <vector>

#include "document/SyntaxColours.h"
#include "text/LineGroups.h"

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
// How many pieces after a change are laid out at once, a screenful of rows or so (a piece takes
// a quarter of a millisecond); the rest follow from the event loop, as many at a time.
constexpr int kRunOnPieces = 16;
// See ParagraphLayout::breakBefore.
constexpr int kAtTheBoundary = -1;
constexpr int kNowhere = -2;

// What a piece was laid out with and what it leaves the next one, kept with the block: a piece
// laid out again, or counted, need not lay out the pieces before it.
}  // namespace

struct ParagraphLayout::Seam : QTextBlockUserData {
    int generation = -1;
    // Where the row before left room for its first line (-1: nowhere).
    qreal asked = -1;
    // Where its first line starts: asked, or -1 where it starts a row of its own.
    qreal entry = -1;
    // Where the next piece may go on with its last row (-1: it may not).
    qreal exit = -1;
    int lines = 0;
    // Where its last row ends early, to leave the next piece's first word a row of its own.
    int cut = -1;
};

namespace {
ParagraphLayout::Seam* seamOf(const QTextBlock& block) {
    return dynamic_cast<ParagraphLayout::Seam*>(block.userData());
}

bool leftToRight(const QTextBlock& block) {
    return block.textDirection() == Qt::LeftToRight &&
           (QStyle::visualAlignment(Qt::LeftToRight, block.blockFormat().alignment()) &
            Qt::AlignLeft);
}
}  // namespace

ParagraphLayout::ParagraphLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {
    connect(document, &QTextDocument::contentsChange, this, [this] { changePending_ = true; });
}

ParagraphLayout::~ParagraphLayout() = default;

void ParagraphLayout::setColours(std::unique_ptr<SyntaxColours> colours) {
    colours_ = std::move(colours);
    if (!colours_) {
        // The colours given go with the lines (laid out again when shown).
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            if (!block.layout()->formats().isEmpty()) {
                colouring_ = true;
                block.layout()->clearFormats();
                document()->markContentsDirty(block.position(), block.length());
                colouring_ = false;
            }
        }
    }
    requestUpdate();
}

void ParagraphLayout::colour(const QTextBlock& block) const {
    // Not while the document reports a change to others: it tells the layout next, and a layout
    // given formats would widen what it tells.
    if (!colours_ || changePending_ || !block.isValid()) {
        return;
    }
    colouring_ = true;
    if (colours_->colour(block)) {
        // A layout's new formats count as a change of its block, which the document would add
        // to the next change of its text: reported (to this layout only) and done with now.
        document()->markContentsDirty(block.position(), block.length());
    }
    colouring_ = false;
}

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
    if (!block.isValid()) {
        return QRectF();
    }
    // Every caller (painting, the caret, hit tests) asks for a block's rectangle before it uses
    // its lines: the base lays the block out when needed, and its lines are placed here.
    if (colours_ && block.layout()->lineCount() == 0) {
        colour(block);  // before its lines are made
    }
    if (block.length() > kLongBlock) {
        // Shaped once and kept while shown: the caret, the selection and the painting would
        // shape a long paragraph again each (seconds for one of 100 000 formatting runs).
        block.layout()->setCacheEnabled(true);
    } else {
        keepShapedWhileNear(block);
    }
    if (rowsRunOn() && (mayRunOn(block) || mayRunOn(block.next()))) {
        runOn(block);
        if (mayRunOn(block.next())) {
            // Whether its last row is the next piece's first, and where that row ends.
            runOn(block.next());
        }
        QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        if (block.lineCount() < layout->lineCount()) {
            // Its last row is counted, and hit, in the next piece.
            rect.setBottom(layout->lineAt(layout->lineCount() - 1).y());
        }
        return rect;
    }
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    align(block);
    return rect;
}

bool ParagraphLayout::rowsRunOn() const {
    return viewWidth_ > 0 && document()->defaultTextOption().wrapMode() != QTextOption::NoWrap &&
           pieces().count() > 0;
}

bool ParagraphLayout::mayRunOn(const QTextBlock& block) const {
    return paragraphs::continues(block) && leftToRight(block) && leftToRight(block.previous()) &&
           linegroups::groupSize(block.previous()) == 1;
}

bool ParagraphLayout::continuesRow(const QTextBlock& block) const {
    if (!rowsRunOn() || !mayRunOn(block)) {
        return false;
    }
    blockBoundingRect(block);
    const Seam* seam = seamOf(block);
    return seam && seam->entry >= 0;
}

qreal ParagraphLayout::exitOf(const QTextBlock& block) const {
    // Back to a piece whose rows are known (or the paragraph's start), then forward.
    std::vector<QTextBlock> unknown;
    for (QTextBlock at = block; at.isValid(); at = at.previous()) {
        const Seam* seam = seamOf(at);
        if (seam && seam->generation == generation_) {
            break;
        }
        unknown.push_back(at);
        if (!mayRunOn(at)) {
            break;
        }
    }
    for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
        const bool laid = it->layout()->lineCount() > 0;
        runOn(*it);
        if (!laid && *it != block) {
            it->layout()->clearLayout();  // laid out for its seam only
        }
    }
    const Seam* seam = seamOf(block);
    return seam ? seam->exit : -1;
}

bool ParagraphLayout::layLines(const QTextBlock& block, qreal entry, int cut, bool anyBreak) const {
    QTextLayout* layout = block.layout();
    layout->setTextOption(document()->defaultTextOption());
    const qreal margin = document()->documentMargin();
    const qreal right = viewWidth_ - margin;
    qreal y = 0;
    bool fits = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        const bool first = line.lineNumber() == 0 && entry >= 0;
        const qreal width = right - (first ? entry : margin);
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        if (cut > line.textStart() && cut < line.textStart() + line.textLength()) {
            line.setNumColumns(cut - line.textStart(), width);
        }
        line.setPosition(QPointF(first ? entry : margin, y));
        y += line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0);
        if (first) {
            // A first line wider than the room left (a character that does not fit), or one
            // that Qt broke where no line may break (a word longer than the room), goes
            // elsewhere; see runOn.
            const int end = line.textLength();
            const QString text = block.text();
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            breaks.setPosition(end);
            fits = line.naturalTextWidth() <= width + 0.5 &&
                   (anyBreak || end >= text.size() || breaks.isAtBoundary());
            if (!fits) {
                break;
            }
        }
    }
    layout->endLayout();
    return fits;
}

bool ParagraphLayout::layPiece(const QTextBlock& block, Seam* seam, qreal entry,
                               bool anyBreak) const {
    if (!layLines(block, entry, seam->cut, anyBreak)) {
        return false;
    }
    const QTextLayout* layout = block.layout();
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const qreal exit = last.cursorToX(block.length() - 1);
    const qreal exitBefore = seam->exit;
    seam->entry = entry;
    seam->lines = layout->lineCount();
    // A row runs on across two pieces at most.
    seam->exit = (last.lineNumber() == 0 && entry >= 0) ||
                         exit >= viewWidth_ - 1 - document()->documentMargin()
                     ? -1
                     : exit;
    if (seam->exit != exitBefore) {
        // The next piece was laid out for another row: laid out again when asked about (its
        // lines let go, so that nothing uses them meanwhile), and so on down the paragraph.
        const QTextBlock next = block.next();
        if (Seam* after = seamOf(next); after && mayRunOn(next)) {
            after->generation = -1;
            next.layout()->clearLayout();
        }
    }
    return true;
}

int ParagraphLayout::breakBefore(const QTextBlock& block) const {
    // The last line of the piece before and the start of this one, as one text.
    const QTextBlock before = block.previous();
    const QTextLayout* layout = before.layout();
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const QString tail = before.text().mid(last.textStart());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, tail + block.text().left(64));
    breaks.setPosition(int(tail.size()));
    if (breaks.isAtBoundary()) {
        return kAtTheBoundary;
    }
    const qsizetype at = breaks.toPreviousBoundary();
    return at > 0 ? last.textStart() + int(at) : kNowhere;
}

void ParagraphLayout::runOn(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    const bool may = mayRunOn(block);
    qreal asked = may ? exitOf(block.previous()) : -1;
    Seam* seam = seamOf(block);
    const bool laid = layout->lineCount() > 0;
    const bool known = seam && seam->generation == generation_ && seam->asked == asked;
    const QTextBlock previous = block.previous();
    Seam* before = may ? seamOf(previous) : nullptr;
    if (!(known && laid && (seam->entry < 0 || layout->lineAt(0).x() == seam->entry))) {
        lay(block, seam, asked, before);
    }
    if (seam) {
        // (The base counts every line of a block it lays out itself.)
        setRows(block, seam->lines - (nextRunsOn(block, seam->exit) ? 1 : 0));
        if (before) {
            setRows(previous, before->lines - (seam->entry >= 0 ? 1 : 0));
        }
    }
}

void ParagraphLayout::lay(const QTextBlock& block, Seam*& seam, qreal asked, Seam* before) const {
    const bool known = seam && seam->generation == generation_ && seam->asked == asked;
    const QTextBlock previous = block.previous();
    if (!seam) {
        if (block.userData()) {
            return;  // a group's
        }
        seam = new Seam;
        const_cast<QTextBlock&>(block).setUserData(seam);
    }
    if (known) {
        layPiece(block, seam, seam->entry, true);  // as it was decided
    } else {
        seam->cut = -1;  // the next piece decides it anew
        if (before && before->cut >= 0) {
            // The piece before ended its last row early to give this one's first word a row
            // of its own: without, in case the word fits after it now.
            before->cut = -1;
            layPiece(previous, before, before->entry, true);
            asked = before->exit;
        }
        bool placed = asked >= 0 && layPiece(block, seam, asked, false);
        if (!placed && asked >= 0) {
            // The first word does not fit the room: in one block the row would end where a
            // line may break before it, and the word go on to the next row.
            const int at = breakBefore(block);
            if (at >= 0) {
                before->cut = at;
                layPiece(previous, before, before->entry, true);
                asked = before->exit;
                placed = asked >= 0 && layPiece(block, seam, asked, true);
                if (!placed) {
                    before->cut = -1;
                    layPiece(previous, before, before->entry, true);
                    asked = before->exit;
                }
            } else if (at == kNowhere) {
                // No place to break in the row: a word longer than the row, broken anywhere.
                placed = layPiece(block, seam, asked, true);
            }
        }
        if (!placed) {
            layPiece(block, seam, -1, true);
        }
        seam->asked = asked;
    }
    seam->generation = generation_;
}

bool ParagraphLayout::nextRunsOn(const QTextBlock& block, qreal exit) const {
    const Seam* next = seamOf(block.next());
    return exit >= 0 && next && next->generation == generation_ && next->asked == exit &&
           next->entry >= 0 && mayRunOn(block.next());
}

void ParagraphLayout::setRows(const QTextBlock& block, int rows) const {
    if (block.lineCount() == rows) {
        return;
    }
    const_cast<QTextBlock&>(block).setLineCount(rows);
    // The view hears of the new size once, after whatever asked about the block (a repaint,
    // the caret): the base would tell it at once.
    if (!sizeChangeQueued_) {
        sizeChangeQueued_ = true;
        QMetaObject::invokeMethod(
            const_cast<ParagraphLayout*>(this),
            [this] {
                sizeChangeQueued_ = false;
                emit const_cast<ParagraphLayout*>(this)->documentSizeChanged(documentSize());
            },
            Qt::QueuedConnection);
    }
}

void ParagraphLayout::runOnAfter(const QTextBlock& changed, qreal exitBefore, int changedTo) {
    const int rowsBefore = document()->lineCount();
    bool ranOn = false;
    QTextBlock block = changed;
    for (int laidOut = 0; mayRunOn(block.next()); ++laidOut) {
        const qreal exit = exitOf(block);
        const QTextBlock next = block.next();
        Seam* seam = seamOf(next);
        if (next.position() > changedTo && exit == exitBefore && seam &&
            seam->generation == generation_ && seam->asked == exit) {
            break;  // the rows after it are as they were
        }
        if (laidOut == kRunOnPieces) {
            QTextCursor from(document());
            from.setPosition(block.position());
            runOnFrom_.append({from, exitBefore});
            if (!runOnQueued_) {
                runOnQueued_ = true;
                QTimer::singleShot(0, this, &ParagraphLayout::runOnLater);
            }
            break;
        }
        exitBefore = seam ? seam->exit : -2;
        if (seam) {
            seam->generation = -1;
        }
        const bool laid = next.layout()->lineCount() > 0;
        runOn(next);
        if (!laid) {
            next.layout()->clearLayout();
        }
        ranOn = true;
        block = next;
    }
    if (document()->lineCount() != rowsBefore) {
        emit documentSizeChanged(documentSize());
    }
    if (ranOn) {
        emit update();
        emit rowsRanOn();
    }
}

void ParagraphLayout::runOnLater() {
    runOnQueued_ = false;
    if (runOnFrom_.isEmpty()) {
        return;
    }
    const auto [from, exitBefore] = runOnFrom_.takeFirst();
    if (rowsRunOn()) {
        runOnAfter(from.block(), exitBefore, -1);
    }
    if (!runOnFrom_.isEmpty() && !runOnQueued_) {
        runOnQueued_ = true;
        QTimer::singleShot(0, this, &ParagraphLayout::runOnLater);
    }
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
    if (colouring_) {
        return;  // a block's colours, no change of its text
    }
    changePending_ = false;
    if (colours_) {
        colours_->changed(*document(), from, removed, added);
    }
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
    // The pieces of the change are laid out anew; the rows of those after them may run on
    // differently.
    // The pieces of the change and the one after it are laid out anew; the rows of those
    // after them may run on differently.
    const bool runsOn = rowsRunOn();
    if (runsOn) {
        const QTextBlock after = document()->findBlock(from + added).next();
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block != after;
             block = block.next()) {
            if (Seam* seam = seamOf(block)) {
                seam->generation = -1;
            }
        }
        if (Seam* seam = seamOf(after)) {
            seam->generation = -1;
        }
    }
    if (colours_) {
        // The blocks of a change in one block that the base lays out again at once: with their
        // colours, not laid out again for them when painted.
        const QTextBlock first = document()->findBlock(from);
        if (first.isValid() && first == document()->findBlock(from + added) &&
            first.layout()->lineCount() > 0) {
            colour(first);
        }
    }
    inChange_ = true;
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    inChange_ = false;
    if (runsOn) {
        QTextBlock first = document()->findBlock(from);
        if (mayRunOn(first)) {
            first = first.previous();  // whose count depends on the first's row
        }
        runOnAfter(first, -2, document()->findBlock(from + added).next().position());
    }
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
    ++generation_;
    runOnFrom_.clear();  // every piece is laid out anew as it is asked about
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
    if (rowsRunOn() && (mayRunOn(block) || mayRunOn(block.next()))) {
        const bool laid = layout->lineCount() > 0;
        runOn(block);
        if (!laid) {
            layout->clearLayout();
        }
        return;
    }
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
    blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return block.firstLineNumber() + std::max(0, line.isValid() ? line.lineNumber() : 0);
}
