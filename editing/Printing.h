#pragma once

class Workspace;

namespace Printing {

// Prints the whole plain text of the active document in its control's base font, with the copies
// and orientation chosen in the document's printer dialog. Long text breaks into pages and long
// lines wrap within the page margins. A cancel ends without output and without a message.
void PrintOut(Workspace& workspace);

}  // namespace Printing
