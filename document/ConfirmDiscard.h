#pragma once

class QString;
class QWidget;
class Workspace;

// The guard run before a command overwrites the whole text of the active document. It judges the
// document that status panel 2 describes; true when the command may go on.
bool ConfirmDiscard(Workspace& workspace);

// Asks whether unsaved changes may be dropped; on No shows the warning, asks the user to save in
// status panel 5 and returns false.
bool AskDiscardChanges(Workspace& workspace, QWidget* parent, const QString& question);
