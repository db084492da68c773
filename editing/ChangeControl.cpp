/*
 * Carries out the editing commands on the active document's text control and reports each in
 * status panel 5. Each command passes its sentence and a small function to onActive(), which finds
 * the document, runs the edit and then shows the sentence.
 */
#include "editing/ChangeControl.h"

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"

namespace {
const QString kUndone = QStringLiteral("元に戻しました。");
const QString kDeleted = QStringLiteral("選択範囲をクリアしました。");
const QString kCopied = QStringLiteral("選択範囲をコピーしました。");
const QString kCut = QStringLiteral("選択範囲を切り取りしました。");
const QString kPasted = QStringLiteral("貼り付けしました。");
const QString kCleared = QStringLiteral("ドキュメントの内容をクリアしました。");
const QString kSelectedAll = QStringLiteral("ドキュメントの内容を全て選択しました。");

// Runs the edit on the active document's control and reports it.
template <typename Edit>
void onActive(Workspace& workspace, const QString& sentence, Edit edit) {
    TextForm* form = workspace.activeDocument();
    // With no document open, nothing is edited and the panel keeps its text.
    if (!form) {
        return;
    }
    edit(*form->TextErea);
    // The edit returns no result here, so the sentence appears even if it changed nothing.
    workspace.setPanel(5, sentence);
}
}  // namespace

namespace ChangeControl {

void Undo(Workspace& workspace) {
    onActive(workspace, kUndone, [](RichTextControl& c) { c.EditUndo(); });
}

void Delete(Workspace& workspace) {
    onActive(workspace, kDeleted, [](RichTextControl& c) { c.EditDelete(); });
}

void Copy(Workspace& workspace) {
    onActive(workspace, kCopied, [](RichTextControl& c) { c.EditCopy(); });
}

void Cut(Workspace& workspace) {
    onActive(workspace, kCut, [](RichTextControl& c) { c.EditCut(); });
}

void Paste(Workspace& workspace) {
    onActive(workspace, kPasted, [](RichTextControl& c) { c.EditPaste(); });
}

void Clear(Workspace& workspace) {
    // Replaces the whole text, whatever is selected, unlike Delete.
    onActive(workspace, kCleared, [](RichTextControl& c) { c.SetText(QString()); });
}

void SelectAll(Workspace& workspace) {
    onActive(workspace, kSelectedAll, [](RichTextControl& c) {
        // The start goes to 0 first, so that the full text length reaches from there to the end.
        c.SetSelStart(0);
        c.SetSelLength(c.TextLength());
    });
}

}  // namespace ChangeControl
