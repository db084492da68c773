#pragma once

class Workspace;

// The two per-document switches; each flips its menu check mark and derives the setting from it.
namespace WrapLock {

void ToggleWrap(Workspace& workspace);
void ToggleLock(Workspace& workspace);

// The line numbers of the active document shown or hidden (表示 > 行番号).
void ToggleLineNumbers(Workspace& workspace);
// The colours of the active document's language shown or not (表示 > 色分け).
void ToggleColours(Workspace& workspace);
// Full-width spaces and tabs of the active document marked or not (表示 > 空白文字).
void ToggleBlanks(Workspace& workspace);

}  // namespace WrapLock
