#include "platform/ToolWindow.h"

#include <QCloseEvent>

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

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        closing();
    }
    inClose_ = true;
    QDialog::closeEvent(event);
    inClose_ = false;
}
