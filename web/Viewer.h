#pragma once

#include "platform/ToolWindow.h"

class BrowserView;
class QLabel;
class QLineEdit;
class QPushButton;
class ViewControl;

// The HTML preview window: the browser view, its status text and the "再表示" button. A tool
// window of its own, not owned by the main window.
class Viewer : public ToolWindow {
    Q_OBJECT
public:
    // Takes the view into the window.
    Viewer(ViewControl& control, BrowserView& browser);

    BrowserView& browser() const { return browser_; }

    QWidget* Web;
    QLabel* Label1;
    QLineEdit* State;
    QPushButton* ReView;

protected:
    void closing() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ViewControl& control_;
    BrowserView& browser_;
};
