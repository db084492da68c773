#pragma once

#include <QString>

// The program's own files that are no code (the snippet folders, the Readme): beside the
// executable in a build, under share/zephalt/ once installed.
namespace datafiles {

// Where the entry name (a file or a folder) is for a program in programFolder: beside it when
// it is there, else in the installed data folder; the place beside the program when neither
// holds it, so that a message can name it.
QString locate(const QString& programFolder, const QString& name);

// The same for this program.
QString locate(const QString& name);

}  // namespace datafiles
