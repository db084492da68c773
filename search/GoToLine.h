#pragma once

class Workspace;

// 検索 > 行へ移動: asks for a line number of the active document and puts the caret at the
// start of that line.
namespace GoToLine {

void Ask(Workspace& workspace);

}  // namespace GoToLine
