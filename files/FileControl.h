#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class Recovery;
class Workspace;

// The file commands: new, open, save and save as.
namespace FileControl {

// Creates, registers and shows an untitled document.
void NewDocument(Workspace& workspace);

// Asks for a file and opens it in a new document window.
void OpenDocumentFile(Workspace& workspace);
// Opens the named file as the open command would after its dialog (files named on the command
// line), with the caret at the start of line (1-based; past the last line, the last; 0: the
// document's start); false when it could not be opened.
bool OpenPath(Workspace& workspace, const QString& path, int line = 0);
// The encodings a plain text file can be saved in, as the user chooses them: the name in a menu,
// the shorter one in the status bar. The first four hold every character.
struct SaveEncoding {
    QString name;
    QString shown;
    QByteArray codec;
    bool bom;
};
const QList<SaveEncoding>& SaveEncodings();
constexpr qsizetype kUnicodeEncodings = 4;
// The encodings a file can be read in by choice (a byte order mark is found when it is there).
const QStringList& ReadableEncodings();
// Reads the active document's file again, decoded in codec whatever the detection would find
// (asking first when it has unsaved changes); it saves in that encoding from then on.
void ReopenIn(Workspace& workspace, const QByteArray& codec);
// Opens the files named on the command line, each at its line (see OpenPath): when one opens,
// the first untitled document gives way, as long as nothing was typed into it.
void OpenNamed(Workspace& workspace, const QStringList& files, const QList<int>& lines);

// Offers the unsaved work of runs that ended without saving (a question, when there is any) and
// opens each document as a changed one under its old name and file.
// After a run that died in the middle of an in-place save: the files it was writing are put
// back as they were before that save, and the user is told which; a file changed since is left
// as it is, and the user is told where its old bytes are.
void RecoverInterruptedSaves(Workspace& workspace);
void RestoreRecovered(Workspace& workspace, Recovery& recovery);

// Writes the active document back to its file, or asks for a name when it has none.
void SaveDocument(Workspace& workspace);
// Asks for a name, writes the active document there and renames the document after it.
void SaveDocumentAs(Workspace& workspace);

}  // namespace FileControl
