#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "games/CardGame.h"
#include "games/GameTimer.h"

// High & Low, played into the active document: the deal, the guess and every line of the
// transcript. The window only forwards its clicks here and shows the button states.
class HighLowGame {
public:
    HighLowGame(Workspace& workspace, const Clock& clock, Chance& chance, TimerSource& timers);

    void Start();
    // The click of High (true) or of Low (false).
    void Choose(bool high);
    void Close();

    // Starts, High and Low.
    cards::Buttons buttons;

    int LoadStep = 0;
    int FirstNum = 0;
    int SecondNum = 0;
    QString FirstCard;
    QString SecondCard;
    QString Guess;

    const std::unique_ptr<GameTimer> Loading;

private:
    void onLoading();
    // False when the board went away while events ran.
    bool deal();
    void interrupt(bool say);
    void reset();

    cards::Board board_;
    bool guessing_ = false;
};
