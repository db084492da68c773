#pragma once

#include <unistd.h>

#include <QString>
#include <QStringList>

#include "files/encoding/FileIO.h"

// A writer that dies in the middle of an in-place save, run as a child process of a test: the
// file (hard-linked, so written in place) is written piece by piece, each piece given as
// length:fill, with the old bytes journalled in the folder given, and the process ends without
// a word, as a killed one would, its journal left behind. A test's main() runs it on the
// arguments --die-writing FILE JOURNAL-FOLDER PIECES.
inline int dieWriting(const QString& path, const QString& journal, const QString& pieces) {
    fileio::setInPlaceJournal(journal);
    fileio::FileWriter writer(path);
    if (!writer.open() || !writer.writesInPlace()) {
        return 1;
    }
    for (const QString& piece : pieces.split(u',')) {
        const QStringList parts = piece.split(u':');
        if (parts.size() != 2 || parts[1].isEmpty() ||
            !writer.write(QByteArray(parts[0].toInt(), parts[1][0].toLatin1()))) {
            return 1;
        }
    }
    ::_exit(0);
}

// Runs dieWriting when main() was given its arguments; -1 otherwise.
inline int dieWritingIfAsked(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--die-writing") {
        return dieWriting(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
    }
    return -1;
}
