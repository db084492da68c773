#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

// The status bar Bar1: five panels numbered from 1, side by side from the left at their own
// widths. Panel 2's text is also read as state. The bar never makes the window wider: where the
// window is narrower than the panels, they are cut off from the right (panel 5 first).
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);

    void setPanel(int number, const QString& text);
    QString panel(int number) const;
    QLabel* label(int number) const;
    // Widths in twips.
    void setPanelWidth(int number, int widthTwips);
    // Widens the panel, if need be, so that each of the texts shows whole in it.
    void fitPanelTo(int number, const QStringList& texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanels();

    QWidget* row_;
    std::array<QLabel*, 5> panels_{};
    std::array<int, 5> widths_{};  // in pixels, as the panels would have them with room
};
