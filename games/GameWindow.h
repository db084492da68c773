#pragma once

#include <QDialog>

#include "document/Workspace.h"
#include "games/GameTimer.h"

class QPushButton;
namespace cards {
struct Buttons;
}

// What the two game windows share: a fixed-size modeless tool window owned by the main window,
// whose every way of closing (the hide command, the frame, Esc) runs the game's close handling
// once and destroys the window with its timers.
class GameWindow : public QDialog {
    Q_OBJECT
public:
    // The start button's and the hidden title button's places, in twips.
    struct Layout {
        int width, height;
        int startsWidth;
        int titlesX;
    };
    GameWindow(QWidget* owner, const QString& caption, const Layout& layout);

    QPushButton* Starts;
    // Below the visible area, as the game's design has it, and hidden: pressed by a user or a
    // screen reader it would empty the document unasked. The game runs the title from code.
    QPushButton* Titles;

protected:
    QPushButton* addButton(const char* name, const QString& text, int x, int y, int width,
                           int height);
    // The buttons show the game's states from now on.
    void follow(cards::Buttons& buttons, QPushButton* first, QPushButton* second);
    // The game's close handling (it writes the hide message).
    virtual void closeHandling() = 0;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    QtTimerSource timers_{this};

private:
    bool closing_ = false;
    bool closed_ = false;
};

// The show/hide command of a game window of type W (constructed from the workspace and owner):
// hides (destroys) a visible one, else shows a new one and says so in panel 5.
template <typename W, typename... Args>
void toggleGameWindow(Workspace& workspace, QWidget* owner, const QString& shown, Args&... args) {
    if (auto* open = owner->findChild<W*>(QString(), Qt::FindDirectChildrenOnly);
        open && open->isVisible()) {
        open->close();
        return;
    }
    auto* window = new W(workspace, owner, args...);
    window->show();
    workspace.setPanel(5, shown);
}
