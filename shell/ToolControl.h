#pragma once

class Workspace;

namespace ToolControl {

// Mode 0: no document, the document-bound buttons are disabled. Mode 1: a document is present.
// Any other mode does nothing.
void SetCommandState(Workspace& workspace, int mode);

}  // namespace ToolControl
