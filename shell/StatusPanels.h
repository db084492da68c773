#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

// The status bar Bar1: five panels numbered from 1. Panel 2's text is also read as state.
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);

    void setPanel(int number, const QString& text);
    QString panel(int number) const;
    QLabel* label(int number) const;
    // Widths in twips.
    void setPanelWidth(int number, int widthTwips);

private:
    std::array<QLabel*, 5> panels_{};
};
