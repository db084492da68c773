#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "games/CardGame.h"
#include "games/GameTimer.h"

// Black Jack against the dealer (親), played into the active document: the rules, the timers'
// work and every line of the transcript. The window only forwards its clicks here and shows the
// button states (buttonsChanged).
class BlackJackGame {
public:
    BlackJackGame(Workspace& workspace, const Clock& clock, Chance& chance, TimerSource& timers);

    // Clicks.
    void Start();
    void Hit();
    void Stand();
    // The window goes away: everything back to its design state, and the hide message.
    void Close();

    // Starts, hit and stand.
    cards::Buttons buttons;

    // The game's fields, as the display is written from them. The totals are kept as text and
    // read as numbers for every sum and comparison.
    QString OyaAll;
    QString YouAll;
    QString OyaSum = QStringLiteral("0");
    QString YouSum = QStringLiteral("0");
    int LoadStep = 0;
    int OyaCount = 0;
    int YouCount = 0;
    int OyaNum = 0;
    int YouNum = 0;
    QString OyaCard;
    QString YouCard;

    const std::unique_ptr<GameTimer> Loading;
    const std::unique_ptr<GameTimer> Oya;
    const std::unique_ptr<GameTimer> Zibu;
    const std::unique_ptr<GameTimer> oyak;
    const std::unique_ptr<GameTimer> Kekka;

private:
    enum class Phase { Idle, Loading, Dealing, PlayerTurn, Drawing, DealerTurn, Settling };

    void onLoading();
    void deal();
    void onOya();
    void onZibu();
    void onOyak();
    void onKekka();
    void endGame();
    void stopAll();
    void interrupt(bool say);
    void title();
    // The card's value for a side that has drawn count cards (this one included) and held
    // total before it.
    static int value(int n, int count, int total);

    cards::Board board_;
    Phase phase_ = Phase::Idle;
};
