/*
 * Connects the High & Low window to its game: clicks go to the game, its button states come back
 * through follow(), and closing the window closes the game.
 */
#include "games/HighLow.h"

#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral(" High & Low Vr.1.0");
const QString kShown = QStringLiteral("High & Lowフォームを表示しました。");
}  // namespace

HighLow::HighLow(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
                 TimerSource* timers)
    : GameWindow(owner, kCaption, {3135, 270, 975, 600}),
      High(addButton("High", QStringLiteral("High"), 1200, 0, 855, 255)),
      Low(addButton("Low", QStringLiteral("Low"), 2160, 0, 855, 255)),
      game(workspace, clock, chance, timers ? *timers : timers_) {
    setObjectName(QStringLiteral("HighLow"));
    follow(game.buttons, High, Low);
    connect(Starts, &QPushButton::clicked, this, [this] { game.Start(); });
    connect(High, &QPushButton::clicked, this, [this] { game.Choose(true); });
    connect(Low, &QPushButton::clicked, this, [this] { game.Choose(false); });
}

void HighLow::Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance) {
    toggleGameWindow<HighLow>(workspace, owner, kShown, clock, chance);
}

void HighLow::closing() {
    game.Close();
}
