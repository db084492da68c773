/*
 * Lets one text block hold several lines, split by line separator characters, and counts the
 * separators before a block or position. The facts are kept on the document itself: a property
 * marks it as grouped, and a block's user data and user state carry its size and origin. The index
 * takes its counts from changed() and sums them only when before() asks, as far as the block asked
 * for. Each edit therefore has to reach changed() before the next query, or the counts belong to
 * other blocks.
 */
#include "document/LineGroups.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace linegroups {

namespace {
constexpr char kGrouped[] = "zephalt-line-groups";

class GroupData : public QTextBlockUserData {
public:
    explicit GroupData(int lines) : lines(lines) {}
    int lines;
};

int separatorsIn(const QTextBlock& block) {
    return int(block.text().count(QChar::LineSeparator));
}
}  // namespace

bool grouped(const QTextDocument& document) {
    return document.property(kGrouped).toBool();
}

void setGrouped(QTextDocument* document, bool grouped) {
    document->setProperty(kGrouped, grouped);
}

int groupSize(const QTextBlock& block) {
    // The cast is unchecked, so GroupData must be the only user data set on these blocks.
    const auto* data = static_cast<const GroupData*>(block.userData());
    return data ? data->lines : 1;
}

void setGroupSize(QTextBlock& block, int lines) {
    // The block owns its data and deletes the old one when it is replaced.
    block.setUserData(lines > 1 ? new GroupData(lines) : nullptr);
}

int originOf(const QTextBlock& block, int n) {
    const int first = block.userState();
    // With state 40 and size 3, n = 2 gives 42 and n = 3 gives -1; a block with no state set has
    // -1 and no origin.
    return first >= 0 && n < groupSize(block) ? first + n : -1;
}

QString asParagraphs(const QTextDocument& document, QString raw) {
    if (grouped(document)) {
        // One character replaces one, so positions in the text still hold.
        raw.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    }
    return raw;
}

void Index::changed(const QTextDocument& document, int from, int /*removed*/, int added) {
    if (!grouped(document)) {
        perBlock_.clear();
        total_ = 0;
        valid_ = 0;
        return;
    }
    const int blocks = document.blockCount();
    // The blocks of the change, numbered as they are now, and as many as there were before in
    // their place: the blocks around them are the same ones.
    QTextBlock first = document.findBlock(from);
    QTextBlock last = document.findBlock(from + added);
    if (!first.isValid()) {
        first = document.lastBlock();
    }
    if (!last.isValid()) {
        last = document.lastBlock();
    }
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    // characterCount() includes the final block break, hence the -1: this is a change that covers
    // the whole text.
    if (perBlock_.empty() || (from == 0 && added >= document.characterCount() - 1)) {
        perBlock_.assign(blocks, 0);
        total_ = 0;
        first = document.begin();
        last = document.lastBlock();
    } else {
        const int before = int(perBlock_.size());
        // With 5 blocks before, 7 now and the change in blocks 2 to 4, oldLast is 4 - 2 = 2: one
        // old count goes, three come in.
        const int oldLast = std::clamp(lastNumber - (blocks - before), firstNumber, before - 1);
        for (int n = firstNumber; n <= oldLast; ++n) {
            total_ -= perBlock_[n];
        }
        perBlock_.erase(perBlock_.begin() + firstNumber, perBlock_.begin() + oldLast + 1);
        perBlock_.insert(perBlock_.begin() + firstNumber, lastNumber - firstNumber + 1, 0);
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const int count = separatorsIn(block);
        perBlock_[block.blockNumber()] = count;
        total_ += count;
        if (block == last) {
            break;
        }
    }
    // prefix_[first] sums only the blocks before the change, so it stays good; later sums are
    // rebuilt on demand.
    valid_ = std::min(valid_, first.blockNumber() + 1);
}

int Index::before(int n) const {
    n = std::clamp(n, 0, int(perBlock_.size()));
    if (n >= valid_) {
        prefix_.resize(perBlock_.size() + 1);
        if (valid_ == 0) {
            prefix_[0] = 0;
            valid_ = 1;
        }
        for (int k = valid_; k <= n; ++k) {
            // prefix_[k] is the sum of the first k blocks: counts 2, 0, 3 give 0, 2, 2, 5.
            prefix_[k] = prefix_[k - 1] + perBlock_[k - 1];
        }
        valid_ = n + 1;
    }
    return prefix_[n];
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
        // The block's length includes its break, hence the -1. A separator at the position itself
        // is not counted, only those before it.
        const int offset = std::clamp(position - block.position(), 0, block.length() - 1);
        count += int(QStringView(block.text()).first(offset).count(QChar::LineSeparator));
    }
    return count;
}

}  // namespace linegroups
