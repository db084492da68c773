#pragma once

#include <QAccessibleWidget>
#include <utility>

class QTextCursor;
class RichTextControl;
namespace paragraphs {
class Index;
}

// What assistive technology reads of the text control: the program's lines, one '\n' between
// two, as a plain editor's paragraphs are. The document's boundaries between the pieces of a
// long line are no character here, and the separators of a group of lines are line breaks;
// offsets, the caret, selections and lines count the characters of that text.
class ControlAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit ControlAccessible(RichTextControl* control);
    // For QAccessible::installFactory.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    RichTextControl* control() const;
    const paragraphs::Index& pieces() const;
    // Offsets of the accessible text and the document's positions.
    int toQt(int offset) const;
    int toOffset(int qtPosition) const;
    QTextCursor cursorOver(int startOffset, int endOffset) const;
    enum class Side { Before, At, After };
    // The item of the boundary type before, at or after the offset (-2: the caret's, -1: the
    // end): a line as lineAt gives it, any other as Qt's walk finds it in the text nearby.
    QString item(Side side, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                 int* endOffset) const;
    // The line (ending at a line break or a U+2028, as a plain editor lays it out) that holds
    // the offset, as offsets; end excludes the break.
    std::pair<int, int> lineAt(int offset) const;
};
