#pragma once

#include <QByteArray>
#include <QString>

namespace fileio {

// Reads the whole file in binary mode; false with the reason on failure.
bool readAll(const QString& path, QByteArray* bytes, QString* error);

// Replaces the file with the bytes, atomically: every write is checked for its full length and
// any shortfall cancels the save, so a failure leaves the file on disk exactly as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace fileio
