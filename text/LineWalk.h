#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <vector>

class QTextDocument;

// The program's lines of a document, one after the other, whatever blocks hold them: a block's
// line, each line of a group (see linegroups::), a line joined from its pieces (see
// paragraphs::). Each comes with the line of the file it came from and whether a break follows.
//
//     for (LineWalk line(document); line.next();) { use(line.text(), line.origin()); }
class LineWalk {
public:
    enum class Text {
        Copied,  // each block's text is copied as the walk comes to it
        Raw,     // views into the document's raw text, given whole (QTextDocument::toRawText)
        None,    // no text: lines are counted by the store's index (origins, breaks)
    };
    // From the line that begins the paragraph of from (the document's first when invalid); a
    // walk over raw text begins at the document's first line.
    explicit LineWalk(const QTextDocument& document, QTextBlock from = {}, Text text = Text::Copied,
                      const QString* raw = nullptr);

    // Moves to the next line: false when there is none.
    bool next();
    // The line's text, valid until the next move; empty without text.
    QStringView text() const { return line_; }
    // Whether text() was joined from pieces (a copy, not a view into the raw text).
    bool joined() const { return joined_; }
    // Where text() begins in the raw text, when it is a view into it.
    qsizetype rawStart() const { return lineRawStart_; }
    // The line of the file it came from, -1 for none.
    int origin() const { return origin_; }
    // Whether a line break follows it: for every line but the document's last.
    bool breakFollows() const { return breakFollows_; }
    // The blocks the line begins and ends in.
    QTextBlock first() const { return first_; }
    QTextBlock last() const { return last_; }
    // Whether it is the last line of the block it ends in.
    bool endsBlock() const { return endsBlock_; }

private:
    void enterBlock();
    bool continues(const QTextBlock& block);

    const QTextDocument& document_;
    const Text mode_;
    const QString* raw_;
    const bool grouped_;
    // Where the pieces start, by the store's index (ascending, walked as the blocks are).
    const std::vector<int>* pieces_ = nullptr;
    std::vector<int>::const_iterator piece_;

    QTextBlock block_;
    bool inBlock_ = false;
    bool continuing_ = false;
    bool nextContinues_ = false;
    QString blockText_;
    QStringView view_;
    qsizetype viewRawStart_ = 0;
    qsizetype rawNext_ = 0;
    qsizetype at_ = 0;
    int n_ = 0;
    int linesLeft_ = 0;
    QString joining_;
    QTextBlock joiningFirst_;

    QStringView line_;
    QString joinedText_;
    bool joined_ = false;
    qsizetype lineRawStart_ = -1;
    int origin_ = -1;
    bool breakFollows_ = false;
    bool endsBlock_ = false;
    QTextBlock first_;
    QTextBlock last_;
};
