/*
 * Walks a document's blocks and hands out whole lines, splitting a group at its separators and
 * joining the pieces of a cut paragraph. next() enters a block when none is open, takes one line
 * from it per turn, and keeps looping while that line runs on into a continuing block. The walk
 * only goes forward: its cursors into the piece starts and the raw text advance with the blocks.
 */
#include "text/LineWalk.h"

#include <QTextDocument>
#include <algorithm>

#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/TextStore.h"

LineWalk::LineWalk(const QTextDocument& document, QTextBlock from, Text text, const QString* raw)
    : document_(document), mode_(text), raw_(raw), grouped_(linegroups::grouped(document)) {
    Q_ASSERT(mode_ != Text::Raw || (raw_ && !from.isValid()));
    if (const TextStore* store = TextStore::of(document)) {
        pieces_ = &store->pieces().starts();
    }
    block_ = from.isValid() ? paragraphs::paragraphStart(from) : document.begin();
    if (pieces_) {
        piece_ = std::lower_bound(pieces_->cbegin(), pieces_->cend(), block_.position());
    }
}

bool LineWalk::continues(const QTextBlock& block) {
    if (!block.isValid()) {
        return false;
    }
    if (!pieces_) {
        return paragraphs::continues(block);
    }
    // Blocks must be asked about in document order. The cursor stops on an equal position, so
    // asking about the same block twice, as next block and then as current, gives the same answer.
    while (piece_ != pieces_->cend() && *piece_ < block.position()) {
        ++piece_;
    }
    return piece_ != pieces_->cend() && *piece_ == block.position();
}

void LineWalk::enterBlock() {
    inBlock_ = true;
    n_ = 0;
    at_ = 0;
    continuing_ = continues(block_);
    nextContinues_ = continues(block_.next());
    switch (mode_) {
        case Text::Copied:
            blockText_ = block_.text();
            view_ = blockText_;
            break;
        case Text::Raw: {
            // Raw text has one U+2029 between blocks, so it is searched once per block; the last
            // block takes all that remains.
            qsizetype end = raw_->indexOf(QChar::ParagraphSeparator, rawNext_);
            if (end < 0 || !block_.next().isValid()) {
                end = raw_->size();
            }
            view_ = QStringView(*raw_).sliced(rawNext_, end - rawNext_);
            viewRawStart_ = rawNext_;
            rawNext_ = std::min(end + 1, raw_->size());
            break;
        }
        case Text::None: {
            const TextStore* store = TextStore::of(document_);
            linesLeft_ = grouped_ && store ? store->groups().inBlock(block_.blockNumber()) + 1 : 1;
            break;
        }
    }
}

bool LineWalk::next() {
    for (;;) {
        if (!inBlock_) {
            if (!block_.isValid()) {
                return false;
            }
            enterBlock();
        }
        // The block's next line: its only one, or the next of its group.
        qsizetype end = 0;
        bool lastInBlock = true;
        if (mode_ == Text::None) {
            lastInBlock = --linesLeft_ == 0;
        } else {
            // The separator's offset counts from at_. In "ab", U+2028, "c" the first turn finds 2
            // and gives "ab"; the second starts at 3, finds none and gives "c".
            const qsizetype separator =
                grouped_ ? view_.sliced(at_).indexOf(QChar::LineSeparator) : -1;
            lastInBlock = separator < 0;
            end = lastInBlock ? view_.size() : at_ + separator;
        }
        const QTextBlock here = block_;
        // The first line of a continuing piece keeps the origin and first block of the piece where
        // the line began.
        if (n_ > 0 || !continuing_) {
            origin_ = linegroups::originOf(here, n_);
            joiningFirst_ = here;
        }
        const QStringView text = mode_ == Text::None ? QStringView() : view_.sliced(at_, end - at_);
        const qsizetype start = at_;
        at_ = end + 1;
        ++n_;
        if (lastInBlock) {
            inBlock_ = false;
            block_ = block_.next();
        }
        if (lastInBlock && nextContinues_) {
            // The line goes on in the next piece.
            joining_.append(text);
            continue;
        }
        // block_ has already moved on if this line ended its block, so an invalid one means the
        // document's last line.
        breakFollows_ = !lastInBlock || block_.isValid();
        endsBlock_ = lastInBlock;
        first_ = joiningFirst_;
        last_ = here;
        // Comparing the blocks also catches pieces that added no text, as in Text::None.
        joined_ = !joining_.isEmpty() || first_ != last_;
        if (joined_) {
            joinedText_ = std::move(joining_);
            joining_ = QString();
            joinedText_.append(text);
            line_ = joinedText_;
            lineRawStart_ = -1;
        } else {
            line_ = text;
            lineRawStart_ = mode_ == Text::Raw ? viewRawStart_ + start : -1;
        }
        return true;
    }
}
