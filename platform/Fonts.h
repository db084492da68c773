#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {

// The program's own face, named as Japanese Windows names it.
inline const QString kDefaultName = QStringLiteral("ＭＳ Ｐゴシック");
// Stands in for it on Linux desktops; Debian ships it as fonts-ipafont-gothic.
inline const QString kFallbackName = QStringLiteral("IPAPGothic");

// The default face at the given size, falling back so that Japanese renders.
QFont japanese(double points, bool bold = false);

// A family list that keeps the fallback behind a chosen face.
QStringList withFallback(const QString& name);

}  // namespace fonts
