#include "files/encoding/FileIO.h"

#include <QFile>
#include <QSaveFile>

namespace fileio {

bool readAll(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // A full disk can accept part of a write and still let commit() succeed: check every write.
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype want = std::min(kChunk, bytes.size() - done);
        const qint64 written = file.write(bytes.constData() + done, want);
        if (written != want) {
            *error = file.errorString();
            file.cancelWriting();
            file.commit();
            return false;
        }
        done += want;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace fileio
