/*
 * Gates commands on the active document having finished loading, and tells the user when it has
 * not. With no active document it returns true, so callers must still check for one.
 */
#include "document/WholeDocument.h"

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"

namespace {
const QString kStillLoading = QStringLiteral(
    "ドキュメントを読み込んでいます。読み込みが終わってから、もう一度実行してください。");
}  // namespace

bool activeDocumentWhole(Workspace& workspace) {
    const TextForm* form = workspace.activeDocument();
    if (!form || !form->TextErea->Loading()) {
        return true;
    }
    workspace.setPanel(5, kStillLoading);
    workspace.prompter().beep();
    return false;
}
