#pragma once

class QString;
class Workspace;

// The file commands: new, open, save and save as.
namespace FileControl {

// Creates, registers and shows an untitled document.
void NewDocument(Workspace& workspace);

// Asks for a file and opens it in a new document window.
void OpenDocumentFile(Workspace& workspace);
// Opens the named file as the open command would after its dialog (files named on the command
// line); false when it could not be opened.
bool OpenPath(Workspace& workspace, const QString& path);

// Writes the active document back to its file, or asks for a name when it has none.
void SaveDocument(Workspace& workspace);
// Asks for a name, writes the active document there and renames the document after it.
void SaveDocumentAs(Workspace& workspace);

}  // namespace FileControl
