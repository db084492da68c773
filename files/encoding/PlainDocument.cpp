#include "files/encoding/PlainDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <future>
#include <thread>

#include "text/LineGroups.h"
#include "text/LineWalk.h"
#include "text/Paragraphs.h"
#include "text/TextStore.h"

namespace plaindocument {

namespace {
// Characters inserted at once; between pieces the caller's events may run.
constexpr qsizetype kFillChunk = 1 << 20;
// Bytes collected before they go to the file.
constexpr qsizetype kWriteChunk = 1 << 20;
}  // namespace

Filler::Filler(TextStore* document, const encoding::LineSource* source, encoding::LineEnding ending,
               const QList<int>& origins)
    : document_(document), cursor_(document), source_(source), ending_(ending), origins_(origins) {}

bool Filler::takes(QStringView text) const {
    return !linegroups::grouped(*document_) || !text.contains(QChar::LineSeparator);
}

int Filler::originOf(int line) const {
    if (origins_.isEmpty()) {
        return line;
    }
    return line < origins_.size() ? origins_[line] : -1;
}

QString Filler::grouped(QStringView part, int firstLine, bool beginsLine) {
    QString out = part.toString();
    // Whether the file spelled the line plainly (see the class).
    const auto plain = [this](int origin) {
        if (origin < 0) {
            return false;
        }
        if (!source_) {
            return true;
        }
        const encoding::LineEnding own = source_->endingOf(origin);
        return (own == ending_ || own == encoding::LineEnding::None) &&
               !source_->spelled.contains(origin);
    };
    int lines = 0;  // in the group being made, 0 when there is none
    qsizetype characters = 0;
    int groupOrigin = -1;
    int line = firstLine;
    const TextStore::Sizes& sizes = document_->sizes();
    for (qsizetype start = 0;; ++line) {
        const qsizetype found = out.indexOf(QChar::ParagraphSeparator, start);
        const qsizetype length = (found < 0 ? out.size() : found) - start;
        const int origin = originOf(line);
        const bool groupable = beginsLine && length <= sizes.groupCharacters && plain(origin);
        if (groupable && lines > 0 && lines < sizes.groupLines &&
            characters + 1 + length <= sizes.groupCharacters &&
            qint64(origin) == qint64(groupOrigin) + lines) {
            out[start - 1] = QChar::LineSeparator;
            ++lines;
            characters += 1 + length;
            ++lines_.back();
        } else {
            if (beginsLine && !(found < 0 && length == 0 && start > 0)) {
                lines_.push_back(1);
            }
            lines = groupable ? 1 : 0;
            characters = length;
            groupOrigin = origin;
        }
        if (found < 0) {
            return out;
        }
        start = found + 1;
        beginsLine = true;
    }
}

bool Filler::append(const QString& text, const std::function<bool(qsizetype)>& between) {
    if (document_->isEmpty() && !numbered_.isValid() && line_ == 0 &&
        !text.contains(QChar::LineSeparator)) {
        linegroups::setGrouped(document_);
    }
    const bool groups = linegroups::grouped(*document_);
    // Long lines go in in pieces, each piece a block.
    const QList<qsizetype> cuts =
        paragraphs::cuts(text, document_->sizes().longLine, document_->sizes().piece);
    auto cut = cuts.cbegin();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(text.size(), start + (wholePieces_ ? 4 : 1) * kFillChunk);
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
        const QStringView part = QStringView(text).sliced(start, end - start);
        // The part begins a line unless the last block is a piece of a long line going on, or
        // holds a line already (numbered as the last block of the text before): its line goes
        // in alone.
        const bool beginsLine = cursor_.atBlockStart() && !paragraphs::continues(cursor_.block()) &&
                                !(numbered_.isValid() && cursor_.block() == numbered_);
        // In an edit block: outside one, the cursor lays its paragraph out to find its place.
        if (groups) {
            paragraphs::insert(cursor_, grouped(part, beginsLine ? line_ : line_ - 1, beginsLine),
                               cutsHere);
        } else {
            paragraphs::insert(cursor_, part, cutsHere);
        }
        start = end;
        // Every block but the last is whole, and so is the last at the end of the piece. Each
        // block remembers its (first) line, and each piece of a long line that line too.
        for (QTextBlock block = numbered_.isValid() ? numbered_.next() : document_->begin();
             block.isValid() && (block.next().isValid() || start == text.size());
             block = block.next()) {
            if (paragraphs::continues(block)) {
                block.setUserState(numbered_.userState());
            } else {
                // As grouped() made it, or the empty block after a last break.
                int lines = 1;
                if (groups && !lines_.empty()) {
                    lines = lines_.front();
                    lines_.pop_front();
                }
                Q_ASSERT(!groups || lines == block.text().count(QChar::LineSeparator) + 1);
                block.setUserState(originOf(line_));
                linegroups::setGroupSize(block, lines);
                line_ += lines;
            }
            numbered_ = block;
        }
        if (between && start < text.size() && !between(start)) {
            return false;
        }
    }
    if (!numbered_.isValid()) {
        numbered_ = document_->begin();
        numbered_.setUserState(originOf(line_++));
    }
    return true;
}

bool fill(TextStore* document, const encoding::Decoded& decoded,
          const std::function<bool(int)>& between, const QList<int>& origins) {
    const qsizetype size = decoded.text.size();
    return Filler(document, &decoded.lines, decoded.format.lineEnding, origins)
        .append(decoded.text,
                [&](qsizetype done) { return !between || between(int(100 * done / size)); });
}

namespace {
// A line to write: its text in the raw text of the document (or, for a long line held in pieces,
// joined apart), the line of the file it came from and whether a break follows it.
struct Line {
    qsizetype start;
    qsizetype end;
    int origin;
    bool breakFollows;
    qsizetype joined;  // index into the joined lines, or -1
};

// The lines [from, to) encoded on their own.
encoding::Encoded encodePart(const QString& raw, const QList<QString>& joined,
                             const QList<Line>& lines, qsizetype from, qsizetype to,
                             const encoding::TextFormat& format,
                             const encoding::LineSource& source) {
    encoding::LineWriter writer(format, source);
    for (qsizetype n = from; n < to; ++n) {
        const Line& line = lines[n];
        const QStringView text = line.joined >= 0
                                     ? QStringView(joined[line.joined])
                                     : QStringView(raw).sliced(line.start, line.end - line.start);
        writer.line(text, line.origin, line.breakFollows);
    }
    encoding::Encoded out;
    out.unencodable = writer.unencodable();
    out.bytes = writer.take();
    return out;
}
}  // namespace

bool write(const QTextDocument& document, const encoding::TextFormat& format,
           const encoding::LineSource& source, const std::function<bool(QByteArrayView)>& sink,
           QString* unencodable) {
    // The whole text at once, its paragraphs separated by U+2029 as the blocks are: twice as fast
    // as a copy of every block's text (measured at 50 MB: 227 ms against 581 ms), and faster than
    // pieces of it through a cursor (320 ms), for a copy of the text held while the save runs.
    const QString raw = document.toRawText();
    const bool groups = linegroups::grouped(document);
    // A break that reading added after the last line is not the file's: the last line is empty.
    const bool dropFinalBreak =
        source.addedFinalBreak &&
        (raw.endsWith(QChar::ParagraphSeparator) || (groups && raw.endsWith(QChar::LineSeparator)));
    // The lines, found in one walk over the blocks; they are encoded apart.
    QList<Line> lines;
    lines.reserve(document.blockCount());
    QList<QString> joined;
    for (LineWalk line(document, {}, LineWalk::Text::Raw, &raw); line.next();) {
        if (line.joined()) {
            joined.append(line.text().toString());
            lines.append({0, 0, line.origin(), line.breakFollows(), joined.size() - 1});
        } else {
            lines.append({line.rawStart(), line.rawStart() + line.text().size(), line.origin(),
                          line.breakFollows(), -1});
        }
    }
    if (dropFinalBreak && lines.size() >= 2) {
        lines[lines.size() - 2].breakFollows = false;
    }
    // Encoded a few megabytes of lines a part, as many parts at once as there are processors,
    // and written in order.
    const qsizetype parallel = std::max(1u, std::thread::hardware_concurrency());
    QList<std::pair<qsizetype, qsizetype>> parts;
    for (qsizetype from = 0, n = 0, size = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        size += line.joined >= 0 ? joined[line.joined].size() : line.end - line.start;
        if (size >= kWriteChunk || n + 1 == lines.size()) {
            parts.append({from, n + 1});
            from = n + 1;
            size = 0;
        }
    }
    QString names;
    for (qsizetype first = 0; first < parts.size(); first += parallel) {
        std::vector<std::future<encoding::Encoded>> batch;
        for (qsizetype i = first; i < std::min(parts.size(), first + parallel); ++i) {
            batch.push_back(std::async(std::launch::async, encodePart, std::cref(raw),
                                       std::cref(joined), std::cref(lines), parts[i].first,
                                       parts[i].second, std::cref(format), std::cref(source)));
        }
        for (auto& part : batch) {
            encoding::Encoded written = part.get();
            // Each character once, whole (a pair of surrogates stays a pair).
            for (qsizetype i = 0; i < written.unencodable.size();) {
                const qsizetype length =
                    written.unencodable[i].isHighSurrogate() && i + 1 < written.unencodable.size()
                        ? 2
                        : 1;
                const QStringView c = QStringView(written.unencodable).sliced(i, length);
                if (!names.contains(c)) {
                    names += c;
                }
                i += length;
            }
            // Once a character cannot be written, only the names of the others are wanted.
            if (names.isEmpty() && !sink(written.bytes)) {
                return false;
            }
        }
    }
    *unencodable = names;
    return names.isEmpty();
}

}  // namespace plaindocument
