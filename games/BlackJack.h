#pragma once

#include "games/BlackJackGame.h"
#include "games/GameWindow.h"

class Chance;
class Clock;
class QPushButton;

// The Black Jack window: its buttons, wired to the game, and its timers.
class BlackJack : public GameWindow {
    Q_OBJECT
public:
    // timers: where the game's timers come from; the window's own QTimers when null.
    BlackJack(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
              TimerSource* timers = nullptr);

    // The show/hide command (menu item BJ).
    static void Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance);

    QPushButton* hit;
    QPushButton* stand;
    BlackJackGame game;

protected:
    void closing() override;
};
