/*
 * Builds the frame the game windows share and ties their buttons to a game's Buttons. The
 * constructor makes the start and title buttons; follow() then installs a callback that copies the
 * states to the widgets whenever the game sets them.
 */
#include "games/GameWindow.h"

#include <QPushButton>

#include "games/CardGame.h"
#include "platform/Twips.h"

GameWindow::GameWindow(QWidget* owner, const QString& caption, const Layout& layout)
    : ToolWindow(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(caption);
    setFixedSize(twips::toPixels(layout.width, this), twips::toPixels(layout.height, this));
    Starts = addButton("Starts", QStringLiteral("スタート"), 120, 0, layout.startsWidth, 255);
    Titles = addButton("Titles", QStringLiteral("タイトル"), layout.titlesX, 480, 855, 255);
    Titles->hide();
}

// The callback keeps a reference to buttons and pointers to the widgets, so buttons must not be
// set after the window's widgets are gone. It runs once here to show the initial states.
void GameWindow::follow(cards::Buttons& buttons, QPushButton* first, QPushButton* second) {
    const auto show = [this, &buttons, first, second] {
        Starts->setEnabled(buttons.starts);
        first->setEnabled(buttons.first);
        second->setEnabled(buttons.second);
        // The keyboard focus stays on a button that can be pressed: a pressed button that is
        // now disabled hands it to the game's buttons first, then to the start button.
        QWidget* focus = focusWidget();
        if (!focus || !focus->isEnabled()) {
            for (QPushButton* next : {first, second, Starts}) {
                if (next->isEnabled()) {
                    next->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    };
    buttons.changed = show;
    show();
}

// The window is the button's Qt parent and deletes it; the returned pointer does not own it.
QPushButton* GameWindow::addButton(const char* name, const QString& text, int x, int y, int width,
                                   int height) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twips::toRect(this, x, y, width, height));
    button->setAutoDefault(false);
    return button;
}
