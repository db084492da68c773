#include "games/GameWindow.h"

#include <QCloseEvent>
#include <QPushButton>

#include "platform/Twips.h"

GameWindow::GameWindow(QWidget* owner, const QString& caption, int widthTwips, int heightTwips)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(caption);
    setFixedSize(twips::toPixels(widthTwips, this), twips::toPixels(heightTwips, this));
}

QPushButton* GameWindow::addButton(const char* name, const QString& text, int x, int y, int width,
                                   int height) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twips::toRect(this, x, y, width, height));
    button->setAutoDefault(false);
    return button;
}

void GameWindow::reject() {
    if (closing_) {
        QDialog::reject();  // the close event's own hiding
        return;
    }
    // Esc hides a dialog without a close event: it closes the window as every other way does.
    close();
}

void GameWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        closeHandling();
    }
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}
