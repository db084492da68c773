#include "shell/StatusPanels.h"

#include <QEvent>
#include <QLabel>

#include "platform/Twips.h"

namespace {
// Panels 1 to 4; panel 5 follows the window's width.
constexpr std::array<int, 4> kFixedWidths = {2055, 1095, 1935, 1995};
}  // namespace

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent), row_(new QWidget(this)) {
    setObjectName(QStringLiteral("Bar1"));
    setSizeGripEnabled(false);
    // The row asks for no width of its own: the window's width is the user's to choose.
    row_->setObjectName(QStringLiteral("Panels"));
    row_->setMinimumWidth(0);
    row_->installEventFilter(this);
    addWidget(row_, 1);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(row_);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        panels_[i] = label;
        if (i < 4) {
            widths_[i] = twips::toPixels(kFixedWidths[i], this);
        }
    }
    row_->setFixedHeight(panels_[0]->sizeHint().height());
    placePanels();
}

QLabel* StatusPanels::label(int number) const {
    return number >= 1 && number <= 5 ? panels_[number - 1] : nullptr;
}

void StatusPanels::setPanel(int number, const QString& text) {
    if (QLabel* l = label(number)) {
        l->setText(text);
    }
}

QString StatusPanels::panel(int number) const {
    const QLabel* l = label(number);
    return l ? l->text() : QString();
}

void StatusPanels::setPanelWidth(int number, int widthTwips) {
    if (label(number)) {
        widths_[number - 1] = twips::toPixels(widthTwips, this);
        placePanels();
    }
}

void StatusPanels::fitPanelTo(int number, const QStringList& texts) {
    QLabel* l = label(number);
    if (!l) {
        return;
    }
    // The text's width, the frame on either side and the label's indent (half an "x" each
    // side, as a framed label has it).
    const QFontMetrics metrics = l->fontMetrics();
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const int needed = widest + 2 * l->frameWidth() + metrics.horizontalAdvance(u'x') + 2;
    widths_[number - 1] = std::max(widths_[number - 1], needed);
    placePanels();
}

bool StatusPanels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::Resize) {
        placePanels();
    }
    return QStatusBar::eventFilter(watched, event);
}

void StatusPanels::placePanels() {
    // From the left, each at its width while there is room; the rest is cut off at the right.
    const int room = row_->width();
    const int height = row_->height();
    constexpr int kGap = 2;
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setGeometry(x, 0, std::clamp(room - x, 0, widths_[i]), height);
        x += widths_[i] + kGap;
    }
}
