#include "text/Paragraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "text/LineGroups.h"
#include "text/TextStore.h"

namespace paragraphs {

namespace {
constexpr int kContinues = QTextFormat::UserProperty + 0x2029;

bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The length of the break at text[at], 0 when there is none.
qsizetype breakAt(QStringView text, qsizetype at) {
    if (!isBreak(text[at])) {
        return 0;
    }
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

// Whether a boundary before text[at] would split a character.
bool splits(QStringView text, qsizetype at) {
    const QChar next = text[at];
    const QChar before = text[at - 1];
    return next.isLowSurrogate() || next.isMark() || next.unicode() == 0x200D ||
           (next.unicode() >= 0xFE00 && next.unicode() <= 0xFE0F) || before.unicode() == 0x200D ||
           before.isHighSurrogate();
}

// How good an end of a piece the character before it makes: 2 ends a statement, a rule, a tag
// or a sentence, 1 is a blank or a comma, 0 neither.
int endStrength(QChar before) {
    switch (before.unicode()) {
        case u';':
        case u'}':
        case u'>':
        case u'。':
            return 2;
        case u',':
        case u'、':
            return 1;
        default:
            return before.isSpace() ? 1 : 0;
    }
}

// Cuts of the paragraph text[from, to), which is long, into pieces of at most piece characters.
void cutParagraph(QStringView text, qsizetype from, qsizetype to, qsizetype piece,
                  QList<qsizetype>* out) {
    qsizetype start = from;
    while (to - start > piece + piece / 2) {
        const qsizetype full = start + piece;
        qsizetype at = full;
        int best = 0;
        for (qsizetype end = full; end > start + piece / 2 && best < 2; --end) {
            const int strength = endStrength(text[end - 1]);
            if (strength > best) {
                best = strength;
                at = end;
            }
        }
        while (at > start + 1 && splits(text, at)) {
            --at;
        }
        out->append(at);
        start = at;
    }
}

// Inserts text that has no piece boundary, giving the first break a block format of its own
// when the cursor stands in a continuing piece: the blocks that insertText makes copy the
// format of the cursor's block, and so its mark.
void insertRun(QTextCursor& cursor, QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    if (continues(cursor.block())) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (const qsizetype length = breakAt(text, at)) {
                if (at > 0) {
                    cursor.insertText(text.first(at).toString());
                }
                cursor.insertBlock(marked(cursor.blockFormat(), false));
                text = text.sliced(at + length);
                break;
            }
        }
    }
    if (!text.isEmpty()) {
        cursor.insertText(text.toString());
    }
}
}  // namespace

bool continues(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().boolProperty(kContinues);
}

QTextBlockFormat marked(QTextBlockFormat format, bool continuation) {
    if (continuation) {
        format.setProperty(kContinues, true);
    } else {
        format.clearProperty(kContinues);
    }
    return format;
}

QTextBlock paragraphStart(QTextBlock block) {
    while (continues(block)) {
        block = block.previous();
    }
    return block;
}

QString paragraphText(QTextBlock* block) {
    QString text = block->text();
    while (continues(block->next())) {
        *block = block->next();
        text += block->text();
    }
    return text;
}

QList<qsizetype> cuts(QStringView text, qsizetype longLine, qsizetype piece) {
    QList<qsizetype> out;
    if (!text.contains(u'\n') && !text.contains(u'\r')) {
        // Only paragraph separators (a decoded file's text): found by the fast search, which
        // takes a look at every character a hundred times faster than a test of each.
        qsizetype start = 0;
        for (;;) {
            const qsizetype found = text.indexOf(QChar::ParagraphSeparator, start);
            const qsizetype end = found < 0 ? text.size() : found;
            if (end - start > longLine) {
                cutParagraph(text, start, end, piece, &out);
            }
            if (found < 0) {
                return out;
            }
            start = found + 1;
        }
    }
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size();) {
        const qsizetype length = at < text.size() ? breakAt(text, at) : 1;
        if (length == 0) {
            ++at;
            continue;
        }
        if (at - start > longLine) {
            cutParagraph(text, start, at, piece, &out);
        }
        at += length;
        start = at;
    }
    return out;
}

void insert(QTextCursor& cursor, QStringView text, const QList<qsizetype>& cutsInText) {
    TextStore* store = TextStore::of(cursor.document());
    linegroups::Index* groups = store ? &store->groups() : nullptr;
    if (groups && !cursor.hasSelection() &&
        cursor.position() == cursor.document()->characterCount() - 1) {
        groups->expectAppended(text, &cutsInText);
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype start = 0;
    for (const qsizetype cut : cutsInText) {
        insertRun(cursor, text.sliced(start, cut - start));
        cursor.insertBlock(marked(cursor.blockFormat(), true));
        start = cut;
    }
    insertRun(cursor, text.sliced(start));
    cursor.endEditBlock();
    if (groups) {
        groups->expectAppended({}, nullptr);  // no change came, as when text was empty
    }
}

void insert(QTextCursor& cursor, QStringView text) {
    const TextStore::Sizes sizes = TextStore::sizesOf(*cursor.document());
    if (linegroups::grouped(*cursor.document()) && text.contains(QChar::LineSeparator)) {
        // In a document of groups of lines a separator is a line break.
        QString lines = text.toString();
        lines.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
        insert(cursor, lines, cuts(lines, sizes.longLine, sizes.piece));
        return;
    }
    insert(cursor, text, cuts(text, sizes.longLine, sizes.piece));
}

void cutLong(QTextDocument* document) {
    const TextStore::Sizes sizes = TextStore::sizesOf(*document);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.length() <= sizes.longLine) {
            continue;
        }
        const QList<qsizetype> at = cuts(block.text(), sizes.longLine, sizes.piece);
        const QTextBlockFormat format = marked(block.blockFormat(), true);
        // From the end, so that the offsets still to come stay where they were.
        for (auto cut = at.crbegin(); cut != at.crend(); ++cut) {
            cursor.setPosition(block.position() + int(*cut));
            cursor.insertBlock(format);
        }
        block = cursor.block();  // the last piece
        while (continues(block.next())) {
            block = block.next();
        }
    }
    cursor.endEditBlock();
}

void Index::changed(const QTextDocument& document, int from, int removed, int added) {
    if (from == 0 && added >= document.characterCount() - 1) {
        // The whole document new (set, or filled from empty): nothing of the old positions
        // counts.
        starts_.clear();
        marks_.clear();
        removed = 0;
    }
    // Blocks start one after their separator: those whose separator went are gone, and those
    // after the change move with it.
    auto gone = std::upper_bound(starts_.begin(), starts_.end(), from);
    auto after = std::upper_bound(gone, starts_.end(), from + removed);
    const int shift = added - removed;
    if (shift != 0) {
        for (auto it = after; it != starts_.end(); ++it) {
            *it += shift;
        }
    }
    gone = starts_.erase(gone, after);
    // A block that starts where the change does may have a new format; blocks that start in
    // what came in are new.
    if (gone != starts_.begin() && *(gone - 1) == from) {
        gone = starts_.erase(gone - 1);
    }
    // The blocks from the one that holds from to the one that holds from + added; a block's
    // position is a walk up the block map, asked only of the pieces.
    std::vector<int> found;
    QTextBlock block = document.findBlock(from);
    const QTextBlock last = document.findBlock(from + added);
    const int end = last.isValid() ? last.blockNumber() : document.blockCount() - 1;
    for (int n = block.blockNumber(); block.isValid() && n <= end; block = block.next(), ++n) {
        if (continues(block) && block.position() >= from) {
            found.push_back(block.position());
        }
    }
    starts_.insert(gone, found.begin(), found.end());
}

bool Index::continues(const QTextBlock& block) {
    const int format = block.blockFormatIndex();
    auto known = marks_.constFind(format);
    if (known == marks_.constEnd()) {
        known = marks_.insert(format, paragraphs::continues(block));
    }
    return *known;
}

int Index::upTo(int position) const {
    return int(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin());
}

QString join(QString raw, int from, const Index& index) {
    const int to = from + int(raw.size());
    auto it = std::upper_bound(index.starts().begin(), index.starts().end(), from);
    if (it == index.starts().end() || *it > to) {
        return raw;
    }
    // Each continuing block's separator sits just before its start.
    qsizetype kept = *it - 1 - from;
    for (qsizetype read = kept; read < raw.size(); ++read) {
        if (it != index.starts().end() && read == *it - 1 - from) {
            ++it;
            continue;
        }
        raw[kept++] = raw[read];
    }
    raw.truncate(kept);
    return raw;
}

}  // namespace paragraphs
