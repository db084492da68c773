#include "platform/ToolWindow.h"

#include <QCloseEvent>
#include <QWindow>

ToolWindow::ToolWindow(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

void ToolWindow::reject() {
    if (inClose_) {
        QDialog::reject();  // the close event's own hiding
        return;
    }
    // Esc hides a dialog without a close event: it closes the window as every other way does.
    close();
}

void ToolWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle()) {
        // Activating before the window is mapped does nothing on X11: its first exposure says
        // that it is.
        window->installEventFilter(this);
    }
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        activateWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        closing();
    }
    inClose_ = true;
    QDialog::closeEvent(event);
    inClose_ = false;
}
