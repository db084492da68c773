#pragma once

#include <QList>
#include <QWidget>

class RichTextControl;

// The numbers of the program's lines beside the text control's view, one at the first row of
// each line shown (a line that wraps, or goes on in further pieces, has one number); lines out of
// view cost nothing.
class LineNumberGutter : public QWidget {
    Q_OBJECT
public:
    explicit LineNumberGutter(RichTextControl* control);

    struct Number {
        int line = 0;  // 1-based
        int top = 0;   // of its row, in the view's coordinates
        int height = 0;
    };
    // The numbers on screen, from the top.
    QList<Number> onScreen() const;
    // Wide enough for the number of the last line.
    int widthNeeded() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RichTextControl* control_;
};
