#pragma once

#include <QTextBlock>
#include <utility>

#include <QString>
#include <QStringView>
#include <vector>

#include <QList>

class QTextBlock;
class QTextDocument;

// How a document read from a plain text file holds its short lines: several lines to a block,
// separated by U+2028 inside it. Qt keeps two balanced trees with a node per block, and building
// them was most of the time a large file took to open (4.6 s of block insertion for the 1.4
// million lines of 200 MB, 0.4 s with the lines in groups, see kLines); a block of a few dozen
// lines lays out, paints and takes the caret as well as one of a line.
//
// A document holds groups only if it was filled so (grouped(), from the start): in it every
// U+2028 ends a line of the program's text, as a paragraph separator does, and a U+2028 that
// comes in (pasted, set) is a line break. Any other document keeps a U+2028 as a character of
// its line, which a file may hold. The program's text, its positions and its files see lines
// only: Qt positions are the same either way (one character a break).
//
// A group's first line's origin (the line of the file it came from) is the block's user state,
// and the lines after it are the lines of the file after that one, as many as groupSize() says:
// edits that join or split a group's lines leave the lines beyond it without an origin.
namespace linegroups {

// A group ends before the line that would take it past either bound: a key press lays out and
// shapes the whole block it falls in.
constexpr int kLines = 64;
constexpr qsizetype kCharacters = 1024;

bool grouped(const QTextDocument& document);
// Set on an empty document before it is filled, or cleared before the whole text is replaced.
void setGrouped(QTextDocument* document, bool grouped = true);

// The lines of the file that follow the block's origin in it, the first included (1 for a block
// that is not a group).
int groupSize(const QTextBlock& block);

// The first and the last block of a change that added characters at from (the document's last
// block where the change reached its end).
std::pair<QTextBlock, QTextBlock> blocksOfChange(const QTextDocument& document, int from,
                                                 int added);
void setGroupSize(QTextBlock& block, int lines);
// The origin of line n of the block (its first line is 0), -1 when it has none.
int originOf(const QTextBlock& block, int n);

// Calls line(text) for each line of a block's text (or a paragraph's, joined from its pieces):
// the lines between its separators in a grouped document, the whole text otherwise.
template <typename Line>
void forEachLine(QStringView text, bool grouped, Line line) {
    if (!grouped) {
        line(text);
        return;
    }
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(QChar::LineSeparator, start);
        if (end < 0) {
            line(text.sliced(start));
            return;
        }
        line(text.sliced(start, end - start));
        start = end + 1;
    }
}

// The raw text of a grouped document with its separators as the paragraph separators that
// QTextDocument::toRawText puts between blocks; any other document's as it is.
QString asParagraphs(const QTextDocument& document, QString raw);

// The separators of each block of a grouped document, and how many stand before a block, kept
// as the document changes. Empty for any other document.
class Index {
public:
    // The document changed as QTextDocument::contentsChange reports it.
    void changed(const QTextDocument& document, int from, int removed, int added);
    // The next change appends text at the end of the document, a block for every U+2029 in it
    // and one more at each of cuts (offsets where a piece starts): its blocks' counts are taken
    // from it, not from a copy of each block's text (a file's reading appends hundreds of
    // thousands). Valid until that change; null cuts expect nothing.
    void expectAppended(QStringView text, const QList<qsizetype>* cuts);
    // Separators in the blocks before block number n.
    int before(int n) const;
    // Separators in the document before the position.
    int before(const QTextDocument& document, int position) const;
    int inBlock(int n) const { return n >= 0 && n < int(perBlock_.size()) ? perBlock_[n] : 0; }
    int count() const { return total_; }

private:
    void add(int n, int delta);
    // The separators of the blocks first..last, from what was appended or else from their text.
    std::vector<int> countsOf(const QTextDocument& document, const QTextBlock& first,
                              const QTextBlock& last, int from, int added);

    QStringView appended_;
    const QList<qsizetype>* appendedCuts_ = nullptr;

    std::vector<int> perBlock_;
    int total_ = 0;
    // The counts as a Fenwick tree (tree_[k] sums the blocks k - (k & -k) .. k - 1): a key press
    // changes one block's count in O(log n). Built anew, when asked, after blocks came or went.
    mutable std::vector<int> tree_;
    mutable bool treeStale_ = true;
};

}  // namespace linegroups
