#pragma once

class Workspace;

// Commands that act on a document's text (save, print, replace, edits, formatting, insertions)
// wait until it is whole. While a file is still going into the active document, this says so
// in panel 5, beeps and returns false; otherwise it returns true.
bool activeDocumentWhole(Workspace& workspace);
