#include "platform/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace datafiles {

QString locate(const QString& programFolder, const QString& name) {
    const QDir program(programFolder);
    const QString beside = program.filePath(name);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // The data folder as the install lays it out, relative to the program's folder.
    const QString installed =
        QDir::cleanPath(program.filePath(QStringLiteral(ZEPHALT_DATA_FROM_PROGRAM "/") + name));
    return QFileInfo::exists(installed) ? installed : beside;
}

QString locate(const QString& name) {
    return locate(QCoreApplication::applicationDirPath(), name);
}

}  // namespace datafiles
