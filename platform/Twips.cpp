/*
 * Converts between twips and pixels by scaling with the dots per inch and rounding to the nearest
 * whole number, halves away from zero: at 96, 7 twips give 0 pixels and 8 give 1.
 */
#include "platform/Twips.h"

#include <QRect>
#include <QWidget>
#include <cmath>

namespace twips {

namespace {
constexpr double kTwipsPerInch = 1440.0;
}

int toPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int fromPixels(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpi));
}

int toPixels(int twips, const QWidget* widget) {
    return toPixels(twips, widget->logicalDpiX());
}

int fromPixels(int pixels, const QWidget* widget) {
    return fromPixels(pixels, widget->logicalDpiX());
}

// Each length is rounded on its own, with the horizontal DPI for both axes.
QRect toRect(const QWidget* widget, int x, int y, int width, int height) {
    return {toPixels(x, widget), toPixels(y, widget), toPixels(width, widget),
            toPixels(height, widget)};
}

}  // namespace twips
