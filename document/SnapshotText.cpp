/*
 * Hands out a document's text and its formatting runs block by block, from two caches keyed by
 * fragment index. follow() empties both and listens for edits, changed() drops the entries an edit
 * touched, and parts() and runs() walk the blocks and refill what is missing. runs() shares the
 * texts that parts() has kept, so calling parts() first saves memory; join() works on its argument
 * alone and needs no document.
 */
#include "document/SnapshotText.h"

#include <QTextBlock>
#include <QTextDocument>

#include "text/LineGroups.h"
#include "text/Paragraphs.h"

void SnapshotText::follow(QTextDocument* document) {
    // The former document's edits must stop first: changed() would apply their positions to the
    // new document_.
    QObject::disconnect(connection_);
    kept_.clear();
    keptRuns_.clear();
    document_ = document;
    if (document) {
        connection_ = QObject::connect(
            document, &QTextDocument::contentsChange, document,
            [this](int from, int removed, int added) { changed(from, removed, added); });
    }
}

void SnapshotText::changed(int from, int /*removed*/, int added) {
    // The blocks of the change (their indexes may be ones that blocks now gone had), and the
    // one before them, whose separator depends on whether the first of them continues it.
    auto [first, last] = linegroups::blocksOfChange(*document_, from, added);
    if (first.previous().isValid()) {
        first = first.previous();
    }
    // Invalid when the change reaches the last block; isValid() then ends the loop.
    const QTextBlock after = last.next();
    for (QTextBlock block = first; block.isValid() && block != after; block = block.next()) {
        kept_.remove(block.fragmentIndex());
        keptRuns_.remove(block.fragmentIndex());
    }
}

QList<SnapshotText::BlockText> SnapshotText::parts() {
    QList<BlockText> parts;
    if (!document_) {
        return parts;
    }
    const QTextDocument& document = *document_;
    const bool grouped = linegroups::grouped(document);
    const bool keep = document.characterCount() <= keepUpTo_;
    // Over the limit the map stays empty, so find() misses for each block and its text goes
    // straight into the result.
    if (!keep) {
        kept_.clear();
    }
    parts.reserve(document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        auto kept = kept_.find(block.fragmentIndex());
        if (kept == kept_.end()) {
            QString text = block.text();
            // A group holds several lines in one block, apart by U+2028; the raw text has U+2029
            // there.
            if (grouped) {
                text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
            }
            // The last block has no next one, so no separator follows the end of the text.
            const QTextBlock next = block.next();
            // A long paragraph's pieces are one paragraph.
            const BlockText taken{text, next.isValid() && !paragraphs::continues(next)};
            if (!keep) {
                parts.append(taken);
                continue;
            }
            kept = kept_.insert(block.fragmentIndex(), taken);
        }
        parts.append(kept.value());
    }
    return parts;
}

rtf::Runs SnapshotText::runs() {
    rtf::Runs runs;
    if (!document_) {
        return runs;
    }
    runs.groups = linegroups::grouped(*document_);
    const bool keep = document_->characterCount() <= keepUpTo_;
    if (!keep) {
        keptRuns_.clear();
    }
    runs.blocks.reserve(document_->blockCount());
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        auto kept = keptRuns_.find(block.fragmentIndex());
        if (kept == keptRuns_.end()) {
            rtf::Runs::Block taken = rtf::runsOf(block);
            // The same text as the block's kept one, shared rather than kept twice.
            if (const auto text = kept_.constFind(block.fragmentIndex());
                text != kept_.cend() && text->text == taken.text) {
                taken.text = text->text;
            }
            if (!keep) {
                runs.blocks.append(std::move(taken));
                continue;
            }
            kept = keptRuns_.insert(block.fragmentIndex(), std::move(taken));
        }
        runs.blocks.append(kept.value());
    }
    return runs;
}

QString SnapshotText::join(const QList<BlockText>& parts) {
    // Measured first so that one reservation holds it all: "ab" with a separator and "c" without
    // give 2 + 1 + 1 = 4.
    qsizetype size = 0;
    for (const BlockText& part : parts) {
        size += part.text.size() + (part.separatorAfter ? 1 : 0);
    }
    QString text;
    text.reserve(size);
    for (const BlockText& part : parts) {
        text += part.text;
        if (part.separatorAfter) {
            text += QChar::ParagraphSeparator;
        }
    }
    return text;
}
