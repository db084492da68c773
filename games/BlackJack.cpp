/*
 * Builds the window and passes clicks on Starts, hit and stand to the game, which holds the play
 * itself. Closing the window goes to the game as well, through closing().
 */
#include "games/BlackJack.h"

#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral(" Black Jack Vr.1.1");
const QString kShown = QStringLiteral("Black Jackフォームを表示しました。");
}  // namespace

// Without timers the game uses the inherited timers_, which exists by then because the base class
// is constructed before the members.
BlackJack::BlackJack(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
                     TimerSource* timers)
    : GameWindow(owner, kCaption, {3390, 240, 1095, 1560}),
      hit(addButton("hit", QStringLiteral("ヒット"), 1320, 0, 855, 255)),
      stand(addButton("stand", QStringLiteral("スタンド"), 2280, 0, 975, 255)),
      game(workspace, clock, chance, timers ? *timers : timers_) {
    setObjectName(QStringLiteral("BlackJack"));
    follow(game.buttons, hit, stand);
    connect(Starts, &QPushButton::clicked, this, [this] { game.Start(); });
    connect(hit, &QPushButton::clicked, this, [this] { game.Hit(); });
    connect(stand, &QPushButton::clicked, this, [this] { game.Stand(); });
}

void BlackJack::Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance) {
    toggleGameWindow<BlackJack>(workspace, owner, kShown, clock, chance);
}

void BlackJack::closing() {
    game.Close();
}
