#include "text/Positions.h"

#include <QTextBlock>
#include <QTextDocument>

#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/TextStore.h"

namespace positions {

namespace {
const paragraphs::Index* piecesOf(const QTextDocument& document) {
    const TextStore* store = TextStore::of(document);
    return store ? &store->pieces() : nullptr;
}

const linegroups::Index* groupsOf(const QTextDocument& document) {
    const TextStore* store = TextStore::of(document);
    return store ? &store->groups() : nullptr;
}

// Continuing blocks that start at or before the position.
int piecesUpTo(const QTextDocument& document, int qtPosition) {
    const paragraphs::Index* pieces = piecesOf(document);
    return pieces ? pieces->upTo(qtPosition) : 0;
}

// Line separators inside groups of lines before the position, or before the block.
int separatorsBefore(const QTextDocument& document, int qtPosition) {
    const linegroups::Index* groups = groupsOf(document);
    return groups ? groups->before(document, qtPosition) : 0;
}
int separatorsBefore(const QTextBlock& block) {
    const linegroups::Index* groups = groupsOf(*block.document());
    return groups ? groups->before(block.blockNumber()) : 0;
}

// Where the block starts in the program's text: each separator before it is two characters,
// or none when it only ends a piece.
int programStart(const QTextDocument& document, const QTextBlock& block) {
    return block.position() + block.blockNumber() + separatorsBefore(block) -
           2 * piecesUpTo(document, block.position());
}
}  // namespace

int length(const QTextDocument& document) {
    // characterCount() includes the final block's separator.
    const paragraphs::Index* pieces = piecesOf(document);
    const linegroups::Index* groups = groupsOf(document);
    return document.characterCount() - 1 + (document.blockCount() - 1) +
           (groups ? groups->count() : 0) - 2 * (pieces ? pieces->count() : 0);
}

int toProgram(const QTextDocument& document, int qtPosition) {
    const QTextBlock block = document.findBlock(qtPosition);
    const int number = block.isValid() ? block.blockNumber() : document.blockCount() - 1;
    return qtPosition + number + separatorsBefore(document, qtPosition) -
           2 * piecesUpTo(document, qtPosition);
}

int paragraphCount(const QTextDocument& document) {
    const paragraphs::Index* pieces = piecesOf(document);
    const linegroups::Index* groups = groupsOf(document);
    return document.blockCount() - (pieces ? pieces->count() : 0) + (groups ? groups->count() : 0);
}

int paragraphOf(const QTextDocument& document, int qtPosition) {
    QTextBlock block = document.findBlock(qtPosition);
    if (!block.isValid()) {
        block = document.lastBlock();
    }
    return block.blockNumber() - piecesUpTo(document, block.position()) +
           separatorsBefore(document, qtPosition);
}

int paragraphStart(const QTextDocument& document, int paragraph) {
    // The last block whose first paragraph is not after it, then its line in a group.
    const auto firstOf = [&](const QTextBlock& block) {
        return block.blockNumber() - piecesUpTo(document, block.position()) +
               separatorsBefore(block);
    };
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (firstOf(document.findBlockByNumber(mid)) <= paragraph) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QTextBlock block = paragraphs::paragraphStart(document.findBlockByNumber(low));
    const QString text = block.text();
    int skip = paragraph - firstOf(block);
    qsizetype at = 0;
    while (skip-- > 0) {
        const qsizetype next = text.indexOf(QChar::LineSeparator, at);
        if (next < 0) {
            break;
        }
        at = next + 1;
    }
    return block.position() + int(at);
}

int toQt(const QTextDocument& document, int programPosition) {
    if (programPosition <= 0) {
        return 0;
    }
    // The last block whose start, in program positions, is not after the position: the start
    // grows with the block (or stays, from a piece to the next).
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (programStart(document, document.findBlockByNumber(mid)) <= programPosition) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QTextBlock block = document.findBlockByNumber(low);
    // A position inside the "\r\n" pair, or beyond the block, stays at the block's end, or
    // before the separator of the line in a group.
    const int blockEnd = block.position() + block.length() - 1;
    int left = programPosition - programStart(document, block);
    const linegroups::Index* groups = groupsOf(document);
    if (!groups || groups->inBlock(low) == 0) {
        return std::min(block.position() + left, blockEnd);
    }
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (left <= 0 || (left == 1 && text[i] == QChar::LineSeparator)) {
            return block.position() + int(i);
        }
        left -= text[i] == QChar::LineSeparator ? 2 : 1;
    }
    return blockEnd;
}

QString fromQtText(const QString& raw) {
    // One pass: QString::replace takes seconds to widen half a million separators in 50 MB.
    const QChar separator = QChar::ParagraphSeparator;
    const QStringView eol = u"\r\n";
    QString out;
    out.reserve(raw.size() + raw.count(separator) * (eol.size() - 1));
    qsizetype start = 0;
    for (qsizetype at = raw.indexOf(separator); at >= 0; at = raw.indexOf(separator, start)) {
        out.append(QStringView(raw).sliced(start, at - start));
        out.append(eol);
        start = at + 1;
    }
    out.append(QStringView(raw).sliced(start));
    return out;
}

QString rawText(const QTextDocument& document, QString raw, int from) {
    const paragraphs::Index* pieces = piecesOf(document);
    raw = linegroups::asParagraphs(document, std::move(raw));
    return pieces ? paragraphs::join(std::move(raw), from, *pieces) : raw;
}

QString rawText(const QTextDocument& document) {
    return rawText(document, document.toRawText(), 0);
}

QString text(const QTextDocument& document) {
    return fromQtText(rawText(document));
}

}  // namespace positions
