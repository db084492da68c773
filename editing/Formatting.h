#pragma once

class Workspace;

// Character formatting of the active document's selection.
namespace Formatting {

// The toolbar toggles: each reads its own button's state after the click and switches the
// attribute of the selection on or off. No message.
void ToggleBold(Workspace& workspace);
void ToggleItalic(Workspace& workspace);
void ToggleUnderline(Workspace& workspace);

// The font command: the document's font dialog pre-filled from the selection, its values applied
// back to the selection, the toolbar toggles brought in step, and the message.
void FontSet(Workspace& workspace);

}  // namespace Formatting
