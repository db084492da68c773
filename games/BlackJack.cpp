#include "games/BlackJack.h"

#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral(" Black Jack Vr.1.1");
const QString kShown = QStringLiteral("Black Jackフォームを表示しました。");
}  // namespace

BlackJack::BlackJack(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
                     TimerSource* timers)
    : GameWindow(owner, kCaption, 3390, 240),
      Starts(addButton("Starts", QStringLiteral("スタート"), 120, 0, 1095, 255)),
      hit(addButton("hit", QStringLiteral("ヒット"), 1320, 0, 855, 255)),
      stand(addButton("stand", QStringLiteral("スタンド"), 2280, 0, 975, 255)),
      // Below the visible area: the game presses it from code.
      Titles(addButton("Titles", QStringLiteral("タイトル"), 1560, 480, 855, 255)),
      game(workspace, clock, chance, timers ? *timers : timers_) {
    setObjectName(QStringLiteral("BlackJack"));
    // Never the user's to press (it would empty the document unasked), nor a screen reader's.
    Titles->hide();
    game.buttonsChanged = [this] { showButtons(); };
    connect(Starts, &QPushButton::clicked, this, [this] { game.Start(); });
    connect(hit, &QPushButton::clicked, this, [this] { game.Hit(); });
    connect(stand, &QPushButton::clicked, this, [this] { game.Stand(); });
    showButtons();
}

void BlackJack::Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance) {
    toggleGameWindow<BlackJack>(workspace, owner, kShown, clock, chance);
}

void BlackJack::showButtons() {
    Starts->setEnabled(game.StartsEnabled);
    hit->setEnabled(game.HitEnabled);
    stand->setEnabled(game.StandEnabled);
}

void BlackJack::closeHandling() {
    game.Close();
}
