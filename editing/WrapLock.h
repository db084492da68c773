#pragma once

class Workspace;

// The two per-document switches; each flips its menu check mark and derives the setting from it.
namespace WrapLock {

void ToggleWrap(Workspace& workspace);
void ToggleLock(Workspace& workspace);

// The line numbers of the active document shown or hidden (表示 > 行番号).
void ToggleLineNumbers(Workspace& workspace);

}  // namespace WrapLock
