#pragma once

#include <QByteArray>
#include <QString>

// The system calls under the file layer, with errno kept and the reason in Japanese.
namespace fileio {

// The reason for errno code, in Japanese for the common causes, else the system's own text.
QString systemError(int code);
// Every byte, whatever write() takes at a time; false with errno set on failure.
bool writeFully(int fd, const char* data, qint64 size);
// Reads until the end, or one byte past limit (whatever the file's size said: a file of the
// system's may say 0 and never end); false with errno set on failure.
bool readFully(int fd, QByteArray* out, qint64 expected, qint64 limit);
// The folder's entries on disk (a rename in it included).
void syncFolder(const QString& folder);

}  // namespace fileio
