#include "files/encoding/PlainDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "document/Paragraphs.h"

namespace plaindocument {

namespace {
// Characters inserted at once; between pieces the caller's events may run.
constexpr qsizetype kFillChunk = 1 << 20;
// Bytes collected before they go to the file.
constexpr qsizetype kWriteChunk = 1 << 20;
}  // namespace

Filler::Filler(QTextDocument* document) : document_(document), cursor_(document) {}

bool Filler::append(const QString& text, const std::function<bool(qsizetype)>& between) {
    // Long lines go in in pieces, each piece a block.
    const QList<qsizetype> cuts = paragraphs::cuts(text);
    auto cut = cuts.cbegin();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(text.size(), start + kFillChunk);
        if (end < text.size()) {
            // A part ends after a break, or where a long line is cut. The search stays within
            // the part: on one long line, a search back to the start of the text would make the
            // reading quadratic.
            const qsizetype found =
                QStringView(text).sliced(start, end - start).lastIndexOf(QChar::ParagraphSeparator);
            const qsizetype lineEnd = found < 0 ? -1 : start + found;
            end = lineEnd >= start ? lineEnd + 1 : end;
            const auto cutBefore = std::lower_bound(cut, cuts.cend(), end);
            if (lineEnd < start && cutBefore != cut && *(cutBefore - 1) > start) {
                end = *(cutBefore - 1);
            }
        }
        QList<qsizetype> cutsHere;
        for (; cut != cuts.cend() && *cut < end; ++cut) {
            cutsHere.append(*cut - start);
        }
        cursor_.movePosition(QTextCursor::End);
        // In an edit block: outside one, the cursor lays its paragraph out to find its place.
        paragraphs::insert(cursor_, QStringView(text).sliced(start, end - start), cutsHere);
        start = end;
        // Every block but the last is whole, and so is the last at the end of the piece. Each
        // block remembers its line, and each piece of a long line that line too.
        for (QTextBlock block = numbered_.isValid() ? numbered_.next() : document_->begin();
             block.isValid() && (block.next().isValid() || start == text.size());
             block = block.next()) {
            block.setUserState(paragraphs::continues(block) ? line_ - 1 : line_++);
            numbered_ = block;
        }
        if (between && start < text.size() && !between(start)) {
            return false;
        }
    }
    if (!numbered_.isValid()) {
        numbered_ = document_->begin();
        numbered_.setUserState(line_++);
    }
    return true;
}

bool fill(QTextDocument* document, const encoding::Decoded& decoded,
          const std::function<bool(int)>& between) {
    const qsizetype size = decoded.text.size();
    return Filler(document).append(
        decoded.text, [&](qsizetype done) { return !between || between(int(100 * done / size)); });
}

bool write(const QTextDocument& document, const encoding::TextFormat& format,
           const encoding::LineSource& source, const std::function<bool(QByteArrayView)>& sink,
           QString* unencodable, const paragraphs::Index* pieces) {
    encoding::LineWriter writer(format, source);
    const QTextBlock last = document.lastBlock();
    // A break that reading added after the last line is not the file's.
    const bool dropFinalBreak = source.addedFinalBreak && last.length() == 1;
    // The whole text at once, its paragraphs separated by U+2029 as the blocks are: twice as fast
    // as a copy of every block's text (measured at 50 MB: 227 ms against 581 ms), and faster than
    // pieces of it through a cursor (320 ms), for a copy of the text held while the save runs.
    const QString raw = document.toRawText();
    qsizetype start = 0;
    // The pieces of a long line, joined.
    QString joined;
    int origin = -1;
    // Whether the block at a position of the raw text continues a paragraph: by the layout's
    // index, ascending as the blocks are walked, or else by the block's format.
    auto piece = pieces ? pieces->starts().cbegin() : std::vector<int>::const_iterator();
    const auto continues = [&](const QTextBlock& block, qsizetype position) {
        if (!pieces) {
            return paragraphs::continues(block);
        }
        while (piece != pieces->starts().cend() && *piece < position) {
            ++piece;
        }
        return block.isValid() && piece != pieces->starts().cend() && *piece == position;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        qsizetype end = raw.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0 || !next.isValid()) {
            end = raw.size();
        }
        const QStringView text = QStringView(raw).sliced(start, end - start);
        if (joined.isEmpty() && !continues(block, start)) {
            origin = block.userState();
        }
        start = std::min(end + 1, raw.size());
        if (continues(next, end + 1)) {
            joined.append(text);
            continue;
        }
        const bool breakFollows = next.isValid() && !(dropFinalBreak && next == last);
        if (joined.isEmpty()) {
            writer.line(text, origin, breakFollows);
        } else {
            joined.append(text);
            writer.line(joined, origin, breakFollows);
            joined.clear();
        }
        if (writer.pending() < kWriteChunk) {
            continue;
        }
        if (!writer.unencodable().isEmpty()) {
            writer.take();  // only the names of the characters are wanted now
        } else if (!sink(writer.take())) {
            return false;
        }
    }
    *unencodable = writer.unencodable();
    return unencodable->isEmpty() && sink(writer.take());
}

}  // namespace plaindocument
