#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <optional>
#include <utility>

#include "text/TextStore.h"

// The text control's document layout: lays out only the blocks that are shown or asked for, as
// Qt's plain text layout does, and places each line by its paragraph's alignment, which that
// layout ignores. Without wrapping, lines align within the view's width.
//
// It also counts the rows of wrapped paragraphs. Each block's row count lives in the block map
// (QTextBlock::lineCount), so QTextBlock::firstLineNumber() gives the rows before a block in
// O(log n) once the counts are exact. A count goes stale when the block changes or the width
// does; stale counts are made exact on demand, laying out only the blocks concerned.
class ParagraphLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit ParagraphLayout(QTextDocument* document);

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

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void align(const QTextBlock& block) const;
    void countStaleRows() const;
    void countRows(const QTextBlock& block) const;
    void keepShapedWhileNear(const QTextBlock& block) const;

    // The rows of the blocks from..to of a grouped document, one a line at least; announce
    // reports a new size.
    void countGroupRows(int from, int to, bool announce = true) const;
    int rowsIfEachLineFits(const QTextBlock& block) const;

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
    bool inChange_ = false;
    // Document ranges whose blocks have stale counts.
    mutable QList<std::pair<int, int>> staleRanges_;
};
