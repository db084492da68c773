#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>
#include <QTextCharFormat>

namespace fonts {

namespace {
// A string property enters the format's hash.
constexpr int kFaceKey = QTextFormat::UserProperty + 1;

bool installed(const QString& name) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return true;  // nothing renders, and the font database needs a GUI application
    }
    // Looked up in the list of families, once: QFontDatabase::hasFamily asks fontconfig for
    // every name it does not know, a millisecond each.
    static const QSet<QString> families = [] {
        QSet<QString> folded;
        for (const QString& family : QFontDatabase::families()) {
            folded.insert(family.toCaseFolded());
        }
        return folded;
    }();
    return families.contains(name.toCaseFolded());
}
}  // namespace

QStringList withFallback(const QString& name) {
    return name == kFallbackName ? QStringList{name} : QStringList{name, kFallbackName};
}

void setFace(QTextCharFormat* format, const QString& name) {
    format->setProperty(kFaceKey, name);
    // A face this machine lacks renders as the fallback: asked for by its own name, every one
    // of them would cost the layout a font lookup of its own (a file of 100 000 faces took a
    // minute to lay out).
    format->setFontFamilies(installed(name) ? withFallback(name) : QStringList{kFallbackName});
}

QString faceOf(const QTextCharFormat& format, const QString& otherwise) {
    const QString face = format.stringProperty(kFaceKey);
    if (!face.isEmpty()) {
        return face;
    }
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? otherwise : families.constFirst();
}

QFont japanese(double points, bool bold) {
    QFont font;
    font.setFamilies(withFallback(kDefaultName));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace fonts
