#pragma once

#include <QList>
#include <QString>

class QTextDocument;

// The text as last opened or saved, in the compact form that the modified state needs: its
// length and a hash of each line (a line ends at "\r\n"), a few bytes a line instead of a second
// copy of the text.
class SavedText {
public:
    SavedText() = default;
    explicit SavedText(const QString& text) { *this = text; }
    SavedText& operator=(const QString& text);

    // The document's text, read paragraph by paragraph; mark ties it to a change tracker's state.
    void assign(const QTextDocument& document, quint64 mark);

    // Characters of the text.
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    qsizetype lineCount() const { return lines_.size(); }
    // Whether line number n of the text reads line.
    bool lineIs(qsizetype n, QStringView line) const;
    // The tracker state assign() was given; 0 for a text assigned as a string.
    quint64 mark() const { return mark_; }

private:
    static size_t hash(QStringView line);

    qsizetype size_ = 0;
    QList<size_t> lines_{hash(u"")};
    quint64 mark_ = 0;
};
