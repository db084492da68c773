#pragma once

#include "games/GameWindow.h"
#include "games/HighLowGame.h"

class Chance;
class Clock;
class QPushButton;

// The High & Low window: its buttons, wired to the game, and its timer.
class HighLow : public GameWindow {
    Q_OBJECT
public:
    // timers: where the game's timers come from; the window's own QTimers when null.
    HighLow(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
            TimerSource* timers = nullptr);

    // The show/hide command (menu item HL).
    static void Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance);

    QPushButton* High;
    QPushButton* Low;
    HighLowGame game;

protected:
    void closing() override;
};
