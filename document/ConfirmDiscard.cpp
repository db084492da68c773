/*
 * Lets a command drop unsaved text only if the status panel already reports no changes or the user
 * answers Yes to a prompt.
 */
#include "document/ConfirmDiscard.h"

#include "document/Messages.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"

using namespace document_texts;

namespace {
const QString kDiscardQuestion = QStringLiteral("変更を保存しなくて宜しいでしょうか?");
}

bool AskDiscardChanges(Workspace& workspace, QWidget* parent, const QString& question) {
    Prompter& prompter = workspace.prompter();
    // Any answer but Yes falls through to the warning and returns false.
    if (prompter.message(parent, question, kConfirmTitle, Prompter::Icon::Question,
                         Prompter::Buttons::YesNoKeep) == Prompter::Answer::Yes) {
        return true;
    }
    prompter.message(parent, kPleaseSave, kWarningTitle, Prompter::Icon::Exclamation,
                     Prompter::Buttons::Ok);
    workspace.setPanel(5, kPleaseSaveMessage);
    return false;
}

bool ConfirmDiscard(Workspace& workspace) {
    // The decision rests on the text shown in the panel, so the panel must be current and built
    // from these same two constants.
    if (workspace.panel(2) == kPanelChangedPrefix + kUnchanged) {
        return true;
    }
    return AskDiscardChanges(workspace, nullptr, kDiscardQuestion);
}
