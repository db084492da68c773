/*
 * Searches text with 1-based results on top of Qt's 0-based ones, so adding or subtracting one
 * happens at the edges of each function and a miss, -1 in Qt, becomes 0.
 */
#include "search/Search.h"

#include <QList>

namespace search {

namespace {
Qt::CaseSensitivity sensitivity(int compareMode) {
    return compareMode == Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
}
}  // namespace

int findDown(QStringView text, QStringView what, int start, int compareMode) {
    if (what.isEmpty() || start < 1 || start > text.size()) {
        return 0;
    }
    const qsizetype at = text.indexOf(what, start - 1, sensitivity(compareMode));
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

int findUp(QStringView text, QStringView what, int selStart, int selLength, int compareMode) {
    // With "abcabc" and the second "abc" selected (3, 3), end is 5 and latest becomes 2, so the
    // search finds the first "abc" and not the selection itself.
    int end = selStart + selLength - 1;
    if (end == -1) {
        end = 1;
    }
    if (end <= 0 || what.isEmpty()) {
        return 0;
    }
    end = std::min<int>(end, static_cast<int>(text.size()));
    // The latest 0-based start whose occurrence ends at or before position end.
    const qsizetype latest = end - what.size();
    // Qt counts a negative start from the end of the text, which would search the wrong part.
    if (latest < 0) {
        return 0;
    }
    const qsizetype at = text.lastIndexOf(what, latest, sensitivity(compareMode));
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

QString replaceAll(QStringView text, QStringView what, QStringView with, int compareMode,
                   QList<int>* starts) {
    // An empty pattern matches everywhere without moving the scan forward, so the loop would never
    // end.
    if (what.isEmpty()) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    const Qt::CaseSensitivity cs = sensitivity(compareMode);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(what, 0, cs); at >= 0; at = text.indexOf(what, from, cs)) {
        out.append(text.sliced(from, at - from));
        out.append(with);
        if (starts) {
            starts->append(static_cast<int>(at + 1));
        }
        from = at + what.size();
    }
    out.append(text.sliced(from));
    return out;
}

}  // namespace search
