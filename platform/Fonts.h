#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QTextCharFormat;

namespace fonts {

// The program's own face, named as Japanese Windows names it.
inline const QString kDefaultName = QStringLiteral("ＭＳ Ｐゴシック");
// Stands in for it on Linux desktops; Debian ships it as fonts-ipafont-gothic.
inline const QString kFallbackName = QStringLiteral("IPAPGothic");

// The default face at the given size, falling back so that Japanese renders.
QFont japanese(double points, bool bold = false);

// A family list that keeps the fallback behind a chosen face.
QStringList withFallback(const QString& name);

// Gives a character format the face, with the fallback behind it. The face's name is kept in a
// property of ours as well: Qt tells formats apart by a hash of their properties that leaves
// font families out, and a document with thousands of faces would compare every new format with
// all the others.
// A face that this machine lacks renders as the fallback.
void setFace(QTextCharFormat* format, const QString& name);
// The face a format names, or otherwise when it names none.
QString faceOf(const QTextCharFormat& format, const QString& otherwise);

}  // namespace fonts
