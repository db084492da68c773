#include "platform/Twips.h"

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace twips {

namespace {
constexpr double kTwipsPerInch = 1440.0;
// The windows were designed for a desktop font of this size: with a larger one they grow with
// it, so that their texts fit as they were meant to.
constexpr double kDesignPoints = 9.0;

double fontScale() {
    const QFont font = QApplication::font();
    const double points =
        font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return std::max(1.0, points / kDesignPoints);
}

double dpiOf(const QWidget* widget) {
    return widget->logicalDpiX() * fontScale();
}
}  // namespace

int toPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int fromPixels(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpi));
}

int toPixels(int twips, const QWidget* widget) {
    return toPixels(twips, dpiOf(widget));
}

int fromPixels(int pixels, const QWidget* widget) {
    return fromPixels(pixels, dpiOf(widget));
}

// Each length is rounded on its own, with the horizontal DPI for both axes.
QRect toRect(const QWidget* widget, int x, int y, int width, int height) {
    return {toPixels(x, widget), toPixels(y, widget), toPixels(width, widget),
            toPixels(height, widget)};
}

}  // namespace twips
