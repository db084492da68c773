/*
 * Turns a string or a document into a length and one hash per line, both through hash(), so that
 * lineIs() can later compare a line with either source without the old text.
 */
#include "document/SavedText.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include "text/LineGroups.h"
#include "text/LineWalk.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"

size_t SavedText::hash(QStringView line) {
    // The length takes part, so that lines of different lengths never match.
    return qHash(line, size_t(line.size()) * 0x9E3779B97F4A7C15ull);
}

SavedText& SavedText::operator=(const QString& text) {
    size_ = text.size();
    lines_.clear();
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype at = all.indexOf(u"\r\n"); at >= 0; at = all.indexOf(u"\r\n", start)) {
        lines_.append(hash(all.sliced(start, at - start)));
        start = at + 2;
    }
    // What follows the last break is a line too, even when empty: "a\r\n" gives two hashes, of "a"
    // and of "", and an empty text gives one.
    lines_.append(hash(all.sliced(start)));
    mark_ = 0;
    return *this;
}

void SavedText::assign(const QTextDocument& document, quint64 mark) {
    size_ = positions::length(document);
    lines_.clear();
    lines_.reserve(positions::paragraphCount(document));
    for (LineWalk line(document); line.next();) {
        lines_.append(hash(line.text()));
    }
    mark_ = mark;
}

bool SavedText::lineIs(qsizetype n, QStringView line) const {
    return n >= 0 && n < lines_.size() && lines_.at(n) == hash(line);
}
