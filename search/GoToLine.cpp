/*
 * Asks through the prompter for a line number, offering the caret's own line, and moves the caret
 * to the start of that paragraph, with a note in panel 5; without a document or an answer nothing
 * changes.
 */
#include "search/GoToLine.h"

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "text/Positions.h"

namespace {
const QString kTitle = QStringLiteral("行へ移動");
const QString kQuestion = QStringLiteral("移動する行の番号 (1～%1):");
const QString kMoved = QStringLiteral("%1 行目へ移動しました。");
}  // namespace

namespace GoToLine {

void Ask(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    RichTextControl* control = form->TextErea;
    const QTextDocument& document = *control->document();
    const int lines = positions::paragraphCount(document);
    int line = positions::paragraphOf(document, control->textCursor().position()) + 1;
    if (!workspace.prompter().askNumber(form, kQuestion.arg(lines), kTitle, 1, lines, &line)) {
        return;
    }
    QTextCursor cursor = control->textCursor();
    cursor.setPosition(positions::paragraphStart(document, line - 1));
    control->setTextCursor(cursor);
    control->ensureCursorVisible();
    control->setFocus();
    workspace.setPanel(5, kMoved.arg(line));
}

}  // namespace GoToLine
