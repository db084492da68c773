#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints for a new value only when it looks different: its slider moved by
// a pixel at least, or an arrow turned on or off at an end. In a long document a page step
// moves the slider by less than a pixel, and the repaint of the bar would cost as much as a
// third of the page's.
class QuietScrollBar : public QScrollBar {
public:
    QuietScrollBar(Qt::Orientation orientation, QWidget* parent);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    Look shown_;
};
