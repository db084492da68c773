/*
 * Turns settings of the active document over and reports the new state in panel 5. Wrap and lock
 * go through flip, which takes the menu check mark as the current state and writes the resulting
 * value into a field of the form. Line numbers, colours and blanks go through flipView, which
 * changes the text control and sets the check mark from its answer. Without an active document a
 * command changes nothing.
 */
#include "editing/WrapLock.h"

#include <functional>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"

namespace {
const QString kWrapOn = QStringLiteral("右端で折り返します。");
const QString kWrapOff = QStringLiteral("右端で折り返しません。");
const QString kLockOn = QStringLiteral("編集ロックを適用しました。");
const QString kLockOff = QStringLiteral("編集ロックを解除しました。");
const QString kNumbersShown = QStringLiteral("行番号を表示しました。");
const QString kNumbersHidden = QStringLiteral("行番号を非表示にしました。");
const QString kColoursShown = QStringLiteral("色分けを表示しました。");
const QString kColoursHidden = QStringLiteral("色分けを非表示にしました。");
const QString kBlanksShown = QStringLiteral("空白文字を表示しました。");
const QString kBlanksHidden = QStringLiteral("空白文字を非表示にしました。");

struct Switch {
    QString menuItem;
    // Pointer to member, so the same flip can write a different field of whichever form is active.
    StateField TextForm::*field;
    QString onValue, offValue, onSentence, offSentence;
};

void flip(Workspace& workspace, const Switch& s) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    // The check mark is the only state read here, so it must already match the active document: if
    // it is checked, on becomes false and offValue is stored.
    const bool on = !workspace.isCommandChecked(s.menuItem);
    workspace.setCommandChecked(s.menuItem, on);
    form->*s.field = on ? s.onValue : s.offValue;
    workspace.setPanel(5, on ? s.onSentence : s.offSentence);
}

// A switch of the active document's view, which holds its state: flip turns it over and says
// whether it is on.
void flipView(Workspace& workspace, const QString& menuItem,
              const std::function<bool(RichTextControl&)>& flip, const QString& onSentence,
              const QString& offSentence) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    // The callback changes the control and returns what it then reports, so the mark and the
    // message follow the control even if the mark was out of step.
    const bool on = flip(*form->TextErea);
    workspace.setCommandChecked(menuItem, on);
    workspace.setPanel(5, on ? onSentence : offSentence);
}
}  // namespace

namespace WrapLock {

void ToggleWrap(Workspace& workspace) {
    // From an unchecked mark, one click stores "0" and shows kWrapOn; the next stores "100000" and
    // shows kWrapOff.
    flip(workspace, {QStringLiteral("RightTurn"), &TextForm::RightTurn, QStringLiteral("0"),
                     QStringLiteral("100000"), kWrapOn, kWrapOff});
}

void ToggleLock(Workspace& workspace) {
    flip(workspace, {QStringLiteral("Locks"), &TextForm::ChangeLock, QStringLiteral("True"),
                     QStringLiteral("False"), kLockOn, kLockOff});
}

void ToggleLineNumbers(Workspace& workspace) {
    flipView(
        workspace, QStringLiteral("LineNumbers"),
        [](RichTextControl& text) {
            text.SetLineNumbers(!text.LineNumbers());
            return text.LineNumbers();
        },
        kNumbersShown, kNumbersHidden);
}

void ToggleColours(Workspace& workspace) {
    flipView(
        workspace, QStringLiteral("SyntaxColours"),
        [](RichTextControl& text) {
            text.SetColours(!text.Colours());
            return text.Colours();
        },
        kColoursShown, kColoursHidden);
}

void ToggleBlanks(Workspace& workspace) {
    flipView(
        workspace, QStringLiteral("Blanks"),
        [](RichTextControl& text) {
            // Set before the read below, whose result is taken as the new state.
            text.SetBlanksShown(!text.BlanksShown());
            return text.BlanksShown();
        },
        kBlanksShown, kBlanksHidden);
}

}  // namespace WrapLock
