#pragma once

class Workspace;

// The file commands: new, open, save and save as.
namespace FileControl {

// Creates, registers and shows an untitled document.
void NewDocument(Workspace& workspace);

}  // namespace FileControl
