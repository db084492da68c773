#pragma once

class QRect;
class QWidget;

// Window layout lengths are given in twips (1/1440 inch). These are the only conversions: at 96
// logical dots per inch, 15 twips make one pixel.
namespace twips {

int toPixels(int twips, double dpi);
int fromPixels(int pixels, double dpi);

// The same, with the logical DPI of the screen the widget is on, and as much larger as the
// desktop's font is larger than the 9 points the windows were designed at.
int toPixels(int twips, const QWidget* widget);
int fromPixels(int pixels, const QWidget* widget);

// A control's designed rectangle (left, top, width, height in twips) in pixels.
QRect toRect(const QWidget* widget, int x, int y, int width, int height);

}  // namespace twips
