#include "platform/Fonts.h"

#include <QTextCharFormat>

namespace fonts {

namespace {
// A string property enters the format's hash.
constexpr int kFaceKey = QTextFormat::UserProperty + 1;
}  // namespace

QStringList withFallback(const QString& name) {
    return name == kFallbackName ? QStringList{name} : QStringList{name, kFallbackName};
}

void setFace(QTextCharFormat* format, const QString& name) {
    format->setProperty(kFaceKey, name);
    format->setFontFamilies(withFallback(name));
}

QFont japanese(double points, bool bold) {
    QFont font;
    font.setFamilies(withFallback(kDefaultName));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace fonts
