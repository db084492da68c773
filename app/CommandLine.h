#pragma once

#include <QList>
#include <QStringList>

// The program's command line: options first, then the files to open. "--" ends the options, so
// that a file whose name starts with "-" can still be named.
namespace commandline {

struct Parsed {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QStringList files;  // for Run
    // For each file, the line its caret starts on (1-based; 0: the start), given as "+N"
    // before it, as other editors take it. After "--" a "+N" is a file's name.
    QList<int> lines;
    QString text;  // what Help, Version and Error print (with its final line break)
};

// args as the program has them, its own name first.
Parsed parse(const QStringList& args);

// Whether args ask only for text (help or version): the program can answer them without a
// display.
bool asksOnlyForText(const QStringList& args);

// Whether args are a mistake that can be told without a display: no option in them is one of
// Qt's own ("-platform", "-style"), which the application takes out of the command line.
bool isErrorOfOurs(const QStringList& args);

}  // namespace commandline
