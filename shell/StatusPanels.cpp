#include "shell/StatusPanels.h"

#include <QLabel>

#include "platform/Twips.h"

namespace {
// Panels 1 to 4; panel 5 follows the window's width.
constexpr std::array<int, 4> kFixedWidths = {2055, 1095, 1935, 1995};
}  // namespace

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("Bar1"));
    setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        panels_[i] = label;
        addWidget(label, i == 4 ? 1 : 0);
        if (i < 4) {
            setPanelWidth(i + 1, kFixedWidths[i]);
        }
    }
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
    if (QLabel* l = label(number)) {
        l->setFixedWidth(twips::toPixels(widthTwips, this));
    }
}
