#include "editing/WrapLock.h"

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

struct Switch {
    QString menuItem;
    StateField TextForm::*field;
    QString onValue, offValue, onSentence, offSentence;
};

void flip(Workspace& workspace, const Switch& s) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    const bool on = !workspace.isCommandChecked(s.menuItem);
    workspace.setCommandChecked(s.menuItem, on);
    form->*s.field = on ? s.onValue : s.offValue;
    workspace.setPanel(5, on ? s.onSentence : s.offSentence);
}
}  // namespace

namespace WrapLock {

void ToggleWrap(Workspace& workspace) {
    flip(workspace, {QStringLiteral("RightTurn"), &TextForm::RightTurn, QStringLiteral("0"),
                     QStringLiteral("100000"), kWrapOn, kWrapOff});
}

void ToggleLock(Workspace& workspace) {
    flip(workspace, {QStringLiteral("Locks"), &TextForm::ChangeLock, QStringLiteral("True"),
                     QStringLiteral("False"), kLockOn, kLockOff});
}

void ToggleLineNumbers(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    const bool on = !form->TextErea->LineNumbers();
    form->TextErea->SetLineNumbers(on);
    workspace.setCommandChecked(QStringLiteral("LineNumbers"), on);
    workspace.setPanel(5, on ? kNumbersShown : kNumbersHidden);
}

}  // namespace WrapLock
