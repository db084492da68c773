#pragma once

#include "document/Workspace.h"
#include "games/GameTimer.h"
#include "platform/ToolWindow.h"

class QPushButton;
namespace cards {
struct Buttons;
}

// What the two game windows share: a fixed-size modeless tool window owned by the main window,
// its start and title buttons, and the timers that go with the window. Its closing() is the
// game's close handling (which writes the hide message).
class GameWindow : public ToolWindow {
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
    QtTimerSource timers_{this};
};

// The show/hide command of a game window of type W (constructed from the workspace and owner):
// hides (destroys) a visible one, else shows a new one and says so in panel 5.
template <typename W, typename... Args>
void toggleGameWindow(Workspace& workspace, QWidget* owner, const QString& shown, Args&... args) {
    if (toggleToolWindow<W>(owner, [&] { (new W(workspace, owner, args...))->show(); })) {
        workspace.setPanel(5, shown);
    }
}
