#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <memory>
#include <optional>
#include <utility>

#include "text/TextStore.h"

class SyntaxColours;

// The text control's document layout: lays out only the blocks that are shown or asked for, as
// Qt's plain text layout does, and places each line by its paragraph's alignment, which that
// layout ignores. Without wrapping, lines align within the view's width.
//
// It also counts the rows of wrapped paragraphs. Each block's row count lives in the block map
// (QTextBlock::lineCount), so QTextBlock::firstLineNumber() gives the rows before a block in
// O(log n) once the counts are exact. A count goes stale when the block changes or the width
// does; stale counts are made exact on demand, laying out only the blocks concerned.
//
// While lines wrap, the rows of a long paragraph run on across its pieces as they would in one
// block: a piece's first line starts where the last line of the piece before it ends, on the
// same row, when it breaks there where a line may break. That row is counted (and hit by the
// view) in the later piece; the earlier piece's last line lies below its own rectangle.
class ParagraphLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit ParagraphLayout(QTextDocument* document);
    ~ParagraphLayout() override;

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    // The base lays every block out anew at a new width (the view's, when it takes the document
    // on or wraps), with one row each: the rows of the groups are counted again first.
    QSizeF documentSize() const override;

    // The width of the view: lines wrap at it, or align within it while they do not wrap.
    void setViewWidth(qreal width);

    // Every row count is stale: the width that lines wrap at changed.
    void invalidateRows();
    // The 0-based row that holds the document position, counting every row of every block
    // before it.
    int rowOf(int position) const;

    // Keeps the shaped glyphs of the block that holds the caret, and lets those of the block
    // that held it before go: the caret's blink repaints its row, which would be shaped anew
    // each time (a row of a long line's piece takes milliseconds).
    void keepShaped(const QTextBlock& block);

    // Where the pieces of long paragraphs start, and the separators of the groups of lines, as
    // the document's store keeps them (none for a document of another kind).
    const paragraphs::Index& pieces() const;
    const linegroups::Index& groups() const;

    // Whether the block's first line goes on with the last row of the block before it.
    bool continuesRow(const QTextBlock& block) const;
    // Whether the pieces after the latest changes are laid out as the changes left them (the
    // rest follows from the event loop, a few pieces at a time).
    bool settled() const { return runOnFrom_.isEmpty(); }

    // The colours of the document's language, given to the blocks as they are laid out (none:
    // no colours).
    void setColours(std::unique_ptr<SyntaxColours> colours);
    const SyntaxColours* colours() const { return colours_.get(); }
    // Gives a block that is laid out the colours it lacks (laid out anew then): a change before
    // it may have changed them.
    void colour(const QTextBlock& block) const;

signals:
    // Pieces were laid out again after a change before them (their rows ran on differently).
    void rowsRanOn();

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    // Whether rows may run on into the block from the block before it.
    bool mayRunOn(const QTextBlock& block) const;
    bool rowsRunOn() const;
    // Where the row of the block's last line leaves room for the next piece (-1: none), laying
    // out the pieces before it whose rows are not known.
    qreal exitOf(const QTextBlock& block) const;
    // Lays the block out with its first line where the row before leaves room (if it may run
    // on), and sets its row count and the one of the block before it.
    void runOn(const QTextBlock& block) const;

public:
    // What a piece was laid out with, kept with its block.
    struct Seam;

private:
    // Lays out the block's lines, the first at entry (-1: a row of its own), the one that holds
    // cut ending there; false when the first line does not fit at entry (or, unless anyBreak,
    // breaks where no line may).
    bool layLines(const QTextBlock& block, qreal entry, int cut, bool anyBreak) const;
    // The laying out of runOn; seam is made if there is none.
    void lay(const QTextBlock& block, Seam*& seam, qreal asked, Seam* before) const;
    // The same, and notes what it did in the seam.
    bool layPiece(const QTextBlock& block, Seam* seam, qreal entry, bool anyBreak) const;
    // Where the row before the block would break in one block if the block's first word went
    // on to the next row: at the boundary, nowhere, or at this position in the block before.
    int breakBefore(const QTextBlock& block) const;
    bool nextRunsOn(const QTextBlock& block, qreal exit) const;
    void setRows(const QTextBlock& block, int rows) const;
    // After a change: the pieces after it whose first row changes with it, a few at a time.
    // (Until the position changedTo every piece is laid out again, whatever its seam says.)
    void runOnAfter(const QTextBlock& block, qreal exitBefore, int changedTo);
    void runOnLater();

    void align(const QTextBlock& block) const;
    void countStaleRows() const;
    void countRows(const QTextBlock& block) const;
    void keepShapedWhileNear(const QTextBlock& block) const;

    // The rows of the blocks from..to of a grouped document, one a line at least; announce
    // reports a new size.
    void countGroupRows(int from, int to, bool announce = true) const;
    int rowsIfEachLineFits(const QTextBlock& block) const;

    std::unique_ptr<SyntaxColours> colours_;
    // While colours are given to a block: its layout's change is no change of the text.
    mutable bool colouring_ = false;
    // Between the document's report of a change and the layout's.
    bool changePending_ = false;

    QTextCursor shaped_;
    // The blocks that keep their shaped glyphs because they were asked about lately (their
    // starts and lengths when they were), the latest last, and their characters.
    mutable QList<std::pair<int, int>> shapedNear_;
    mutable qsizetype shapedNearCharacters_ = 0;
    qreal viewWidth_ = 0;
    // Character advances, measured once each, in the font of each character format.
    struct Face {
        std::optional<QFontMetricsF> metrics;
        QHash<char16_t, qreal> advances;
    };
    mutable QFont measuredFont_;
    mutable QHash<int, Face> faces_;
    mutable bool allRowsStale_ = true;
    // Pieces laid out at another width (or wrapping otherwise) have an older generation.
    int generation_ = 0;
    // The next pieces to lay out again after changes, where a change laid out as many as it
    // lays at once, and the exit their piece before had.
    QList<std::pair<QTextCursor, qreal>> runOnFrom_;
    bool runOnQueued_ = false;
    mutable bool sizeChangeQueued_ = false;
    bool inChange_ = false;
    // Document ranges whose blocks have stale counts.
    mutable QList<std::pair<int, int>> staleRanges_;
};
