#pragma once

class Workspace;

// The edit commands on the active document. Each writes its sentence to status panel 5, whether
// or not the edit changed anything; with no document open they do nothing.
namespace ChangeControl {

void Undo(Workspace& workspace);
void Delete(Workspace& workspace);
void Copy(Workspace& workspace);
void Cut(Workspace& workspace);
void Paste(Workspace& workspace);
void Clear(Workspace& workspace);
void SelectAll(Workspace& workspace);

}  // namespace ChangeControl
