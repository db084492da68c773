/*
 * Records the slider's rectangle and whether the value stands at either end, as last painted or
 * passed on, and drops a value change that would leave all three the same.
 */
#include "document/QuietScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

QuietScrollBar::QuietScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

QuietScrollBar::Look QuietScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange) {
        const Look now = look();
        if (now == shown_) {
            return;
        }
        shown_ = now;
    }
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    // Repaints for other reasons, such as a resize, refresh the record too.
    shown_ = look();
    QScrollBar::paintEvent(event);
}
