#pragma once

#include <QList>
#include <QToolButton>

class QAction;
class QActionGroup;
class QMenu;
class TextForm;
class Workspace;

// Beside the status bar's five panels: what the active document's file is written as, its
// encoding (with a byte order mark or not) and its line endings, e.g. "Shift_JIS · CRLF". A click
// (or Ctrl+Shift+E, or the button's press action for a screen reader) opens the choice of both
// for the next save: the encodings the editor writes, and CRLF, LF, CR or each line's own
// ending as it was read; and reading the file again in an encoding of the user's choice (a file
// the detection took for another). A document saved as rich text shows "RTF" and has no choice.
class FileFormatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FileFormatButton(Workspace& workspace, QWidget* parent = nullptr);

    // Shows the active document's format (none: an empty button, disabled).
    void refresh();
    QMenu* choices() const { return menu_; }

    // The texts shown, for a plain text file's format.
    static QString textOf(const TextForm& form);

private:
    void chooseEncoding(int index);
    void chooseEnding(int index);
    void check();

    Workspace& workspace_;
    QMenu* menu_;
    QActionGroup* encodings_;
    QActionGroup* endings_;
    QList<QAction*> reopen_;
};
