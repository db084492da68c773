/*
 * Lets one text block hold several lines, split by line separators, and counts those separators so
 * that a position can be turned into a number of lines. The free functions read and set the mode
 * kept in the document's TextStore, and the size and first origin kept on a block. Index holds a
 * count per block plus a binary indexed tree of sums over them. Edits reach it through changed(),
 * which expects to run after the document has changed; the before() queries then rebuild the tree
 * if an edit left it stale.
 */
#include "text/LineGroups.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "text/TextStore.h"

namespace linegroups {

namespace {

// Hangs on a block as its user data, which the block owns and deletes. A block without it counts
// as a group of one.
class GroupData : public QTextBlockUserData {
public:
    explicit GroupData(int lines) : lines(lines) {}
    int lines;
};

int separatorsIn(const QTextBlock& block) {
    return int(block.text().count(QChar::LineSeparator));
}

// The separators of each block first..last, from a copy of its text.
std::vector<int> countedIn(const QTextBlock& first, const QTextBlock& last) {
    std::vector<int> counts;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        counts.push_back(separatorsIn(block));
        // The test comes after the push, so last is counted too.
        if (block == last) {
            break;
        }
    }
    return counts;
}
}  // namespace

bool grouped(const QTextDocument& document) {
    const TextStore* store = TextStore::of(document);
    return store && store->grouped();
}

// A document without a TextStore can't be grouped: turning it off there does nothing, turning it
// on trips the assert.
void setGrouped(QTextDocument* document, bool grouped) {
    TextStore* store = TextStore::of(document);
    Q_ASSERT(store || !grouped);
    if (store) {
        store->setGrouped(grouped);
    }
}

std::pair<QTextBlock, QTextBlock> blocksOfChange(const QTextDocument& document, int from,
                                                 int added) {
    QTextBlock first = document.findBlock(from);
    QTextBlock last = document.findBlock(from + added);
    if (!first.isValid()) {
        first = document.lastBlock();
    }
    // A change that reaches past the end of the text finds no block there, so the last one stands
    // in.
    if (!last.isValid()) {
        last = document.lastBlock();
    }
    return {first, last};
}

int groupSize(const QTextBlock& block) {
    // The cast gives null both for no user data and for data of another class, and either way the
    // size is 1.
    const auto* data = dynamic_cast<const GroupData*>(block.userData());
    return data ? data->lines : 1;
}

void setGroupSize(QTextBlock& block, int lines) {
    block.setUserData(lines > 1 ? new GroupData(lines) : nullptr);
}

// The block's user state is the origin of its first line, and Qt's default of -1 means none. With
// state 40 and size 3, n = 2 gives 42 and n = 3 gives -1.
int originOf(const QTextBlock& block, int n) {
    const int first = block.userState();
    return first >= 0 && n < groupSize(block) ? first + n : -1;
}

QString asParagraphs(const QTextDocument& document, QString raw) {
    if (grouped(document)) {
        // One character replaces one, so positions in the text stay valid.
        raw.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    }
    return raw;
}

void Index::changed(const QTextDocument& document, int from, int /*removed*/, int added) {
    if (!grouped(document)) {
        // With the counts emptied, the first change after grouping is turned on again recounts the
        // whole document.
        perBlock_.clear();
        tree_.clear();
        total_ = 0;
        treeStale_ = true;
        return;
    }
    const int blocks = document.blockCount();
    // The blocks of the change, numbered as they are now, and as many as there were before in
    // their place: the blocks around them are the same ones.
    auto [first, last] = blocksOfChange(document, from, added);
    int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    // characterCount() includes the final paragraph separator, hence the - 1.
    const bool whole = perBlock_.empty() || (from == 0 && added >= document.characterCount() - 1);
    const bool inPlace = !whole && blocks == int(perBlock_.size());
    if (inPlace) {
        // The same blocks (typing in one): their counts change where they are.
        for (QTextBlock block = first; block.isValid(); block = block.next(), ++firstNumber) {
            const int count = separatorsIn(block);
            add(firstNumber, count - perBlock_[firstNumber]);
            if (firstNumber == lastNumber) {
                break;
            }
        }
        return;
    }
    if (whole) {
        perBlock_.assign(blocks, 0);
        total_ = 0;
        first = document.begin();
        last = document.lastBlock();
        firstNumber = 0;
    } else {
        const int before = int(perBlock_.size());
        // Blocks after the change moved by blocks - before. If 10 blocks became 12 and the change
        // now spans 3..5, it used to span only 3: one count goes out, three zeros go in, and 12
        // remain.
        const int oldLast = std::clamp(lastNumber - (blocks - before), firstNumber, before - 1);
        for (int n = firstNumber; n <= oldLast; ++n) {
            total_ -= perBlock_[n];
        }
        perBlock_.erase(perBlock_.begin() + firstNumber, perBlock_.begin() + oldLast + 1);
        perBlock_.insert(perBlock_.begin() + firstNumber, lastNumber - firstNumber + 1, 0);
    }
    const std::vector<int> counts = countsOf(document, first, last, from, added);
    for (size_t i = 0; i < counts.size(); ++i) {
        perBlock_[firstNumber + i] = counts[i];
        total_ += counts[i];
    }
    // Block numbers may have shifted, which the tree can't absorb node by node.
    treeStale_ = true;
}

// Call this just before the insertion. Only a view and a pointer are kept, so text and cuts must
// outlive the change they announce.
void Index::expectAppended(QStringView text, const QList<qsizetype>* cuts) {
    appended_ = text;
    appendedCuts_ = cuts;
}

std::vector<int> Index::countsOf(const QTextDocument& document, const QTextBlock& first,
                                 const QTextBlock& last, int from, int added) {
    // Taken and cleared together, so that one announcement can't serve two recounts.
    const QStringView text = std::exchange(appended_, QStringView());
    const QList<qsizetype>* cuts = std::exchange(appendedCuts_, nullptr);
    const int blocks = last.blockNumber() - first.blockNumber() + 1;
    std::vector<int> counts;
    counts.reserve(blocks);
    // The announced text is used only if it accounts for the change exactly: it ends the document,
    // and each cut adds one break to its length and one block to its count.
    if (cuts && from + added == document.characterCount() - 1 &&
        added == text.size() + cuts->size() &&
        blocks == text.count(QChar::ParagraphSeparator) + cuts->size() + 1) {
        // The first block held what stood before the text; the rest is the text's, cut at its
        // breaks and at the piece boundaries.
        const int before = int(
            QStringView(first.text()).first(from - first.position()).count(QChar::LineSeparator));
        auto cut = cuts->cbegin();
        // The end of the paragraph that holds start, found once for all its pieces (a line of
        // megabytes has thousands).
        qsizetype end = -1;
        for (qsizetype start = 0;;) {
            if (end < start) {
                end = text.indexOf(QChar::ParagraphSeparator, start);
                end = end < 0 ? text.size() : end;
            }
            // Cuts must ascend. For five characters with a paragraph break at 2 and a cut at 4,
            // the pieces are 0..2, 3..4 and 4..5. A cut skips no character, while a paragraph
            // break skips itself.
            const bool atCut = cut != cuts->cend() && *cut <= end;
            const qsizetype stop = atCut ? *cut : end;
            counts.push_back(int(text.sliced(start, stop - start).count(QChar::LineSeparator)) +
                             (counts.empty() ? before : 0));
            if (atCut) {
                start = *cut++;
            } else if (end < text.size()) {
                start = end + 1;
            } else {
                break;
            }
        }
        Q_ASSERT(countedIn(first, last) == counts);
        return counts;
    }
    return countedIn(first, last);
}

void Index::add(int n, int delta) {
    if (delta == 0) {
        return;
    }
    perBlock_[n] += delta;
    total_ += delta;
    if (treeStale_) {
        return;  // built with the new count when next asked
    }
    // Block n sits at node n + 1, and adding the lowest set bit leads to each wider node covering
    // it: for n = 4, nodes 5, 6, 8 and so on.
    for (int k = n + 1; k < int(tree_.size()); k += k & -k) {
        tree_[k] += delta;
    }
}

// Sums the separators of blocks 0..n-1, so n may equal the number of blocks and then gives them
// all.
int Index::before(int n) const {
    n = std::clamp(n, 0, int(perBlock_.size()));
    if (treeStale_) {
        tree_.assign(perBlock_.size() + 1, 0);
        for (int k = 1; k < int(tree_.size()); ++k) {
            tree_[k] += perBlock_[k - 1];
            const int parent = k + (k & -k);
            if (parent < int(tree_.size())) {
                // Children have lower numbers than their parent, so tree_[k] is complete here and
                // one pass builds the tree.
                tree_[parent] += tree_[k];
            }
        }
        treeStale_ = false;
    }
    int sum = 0;
    // Dropping the lowest set bit steps to the range just before: n = 6 adds node 6 (blocks 4 and
    // 5) and node 4 (blocks 0 to 3).
    for (int k = n; k > 0; k -= k & -k) {
        sum += tree_[k];
    }
    return sum;
}

int Index::before(const QTextDocument& document, int position) const {
    if (perBlock_.empty()) {
        return 0;
    }
    QTextBlock block = document.findBlock(position);
    if (!block.isValid()) {
        block = document.lastBlock();
    }
    const int n = block.blockNumber();
    int count = before(n);
    if (inBlock(n) > 0) {
        // A block's length includes its own separator, so the offset stops at length - 1, the end
        // of its text.
        const int offset = std::clamp(position - block.position(), 0, block.length() - 1);
        count += int(QStringView(block.text()).first(offset).count(QChar::LineSeparator));
    }
    return count;
}

}  // namespace linegroups
