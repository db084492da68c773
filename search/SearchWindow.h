#pragma once

#include <QPointer>
#include <QRegularExpression>
#include <optional>

#include "platform/ToolWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RichTextControl;
class Workspace;

// What the find and replace windows share: a modeless, fixed-size tool window owned by the main
// window, the search string Text1, the case check box Check1, the cancel button, the fields
// CompareMode and FoundPos, and the not-found message.
class SearchWindow : public ToolWindow {
    Q_OBJECT
public:
    // 0: exact; 1: letter case ignored (the state at load).
    int CompareMode = 1;
    // 1-based position of the last match; 0 after a search that found nothing.
    int FoundPos = 0;
    // Where the last search started.
    int SearchStart = 0;

    // Whether Text1 is a regular expression (off at load), and its box.
    bool Expression = false;

    QLineEdit* Text1;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* Cansels;

protected:
    struct Texts {
        QString caption;
        QString shown;
        QString hidden;
    };
    SearchWindow(Workspace& workspace, QWidget* owner, const Texts& texts, int widthTwips,
                 int heightTwips);

    // The window's controls are placed by their designed rectangles, in twips.
    QRect twipsRect(int x, int y, int width, int height) const;
    QLabel* addLabel(const char* name, const QString& text, QRect geometry);
    QPushButton* addButton(const char* name, const QString& text, QRect geometry);
    // The cancel button: empties the search string, then closes the window.
    void addCancel(QRect geometry);

    // The active document's control, or a beep and nullptr when none is open.
    RichTextControl* activeControl();
    // The same for a search: also a beep and nullptr when the search string is empty.
    RichTextControl* controlToSearch();
    // The text to search and the string to look for: with case ignored, both case-folded, so that
    // an exact search finds what a case-insensitive one would, faster.
    struct Haystack {
        const QString& text;
        QString what;
        int mode;
    };
    Haystack haystack(RichTextControl& control, const QString& what) const;
    // The search string as an expression while Check2 is on (else none); false, after saying in
    // a message what is wrong with it, when it does not compile.
    struct Pattern {
        bool ok = true;
        std::optional<QRegularExpression> expression;
    };
    Pattern patternOf(const QString& what);
    enum class Found { Yes, No, BadExpression };
    // Downward from the selection, or upward (see search::findUp); selects the match, and marks
    // every occurrence in view.
    Found findDownward(RichTextControl& control, const QString& what);
    Found findUpward(RichTextControl& control, const QString& what);
    void selectMatch(RichTextControl& control, int length);
    // The marks of the last find go: the find changed.
    void dropMarks();
    void showNotFound(const QString& what);

    Workspace& workspace_;

    // Toggles the window of this type owned by owner: closes it when open, else creates and shows
    // it and reports so.
    template <typename Window>
    static void toggle(Workspace& workspace, QWidget* owner) {
        toggleToolWindow<Window>(owner, [&] { (new Window(workspace, owner))->showAndReport(); });
    }
    void showAndReport();

    void closing() override;

private:
    Found find(RichTextControl& control, const QString& what, bool down);
    void markOccurrences(RichTextControl& control, const QString& what, const Pattern& pattern);

    Texts texts_;
    // The control whose occurrences are marked.
    QPointer<RichTextControl> marked_;
};
