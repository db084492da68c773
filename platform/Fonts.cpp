#include "platform/Fonts.h"

namespace fonts {

QStringList withFallback(const QString& name) {
    return name == kFallbackName ? QStringList{name} : QStringList{name, kFallbackName};
}

QFont japanese(double points, bool bold) {
    QFont font;
    font.setFamilies(withFallback(kDefaultName));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace fonts
