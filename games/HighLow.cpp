#include "games/HighLow.h"

#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral(" High & Low Vr.1.0");
const QString kShown = QStringLiteral("High & Lowフォームを表示しました。");
}  // namespace

HighLow::HighLow(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance,
                 TimerSource* timers)
    : GameWindow(owner, kCaption, 3135, 270),
      Starts(addButton("Starts", QStringLiteral("スタート"), 120, 0, 975, 255)),
      High(addButton("High", QStringLiteral("High"), 1200, 0, 855, 255)),
      Low(addButton("Low", QStringLiteral("Low"), 2160, 0, 855, 255)),
      // Below the visible area: the game presses it from code.
      Titles(addButton("Titles", QStringLiteral("タイトル"), 600, 480, 855, 255)),
      game(workspace, clock, chance, timers ? *timers : timers_) {
    setObjectName(QStringLiteral("HighLow"));
    // Never the user's to press (it would empty the document unasked), nor a screen reader's.
    Titles->hide();
    game.buttonsChanged = [this] { showButtons(); };
    connect(Starts, &QPushButton::clicked, this, [this] { game.Start(); });
    connect(High, &QPushButton::clicked, this, [this] { game.Choose(true); });
    connect(Low, &QPushButton::clicked, this, [this] { game.Choose(false); });
    showButtons();
}

void HighLow::Toggle(Workspace& workspace, QWidget* owner, const Clock& clock, Chance& chance) {
    toggleGameWindow<HighLow>(workspace, owner, kShown, clock, chance);
}

void HighLow::showButtons() {
    Starts->setEnabled(game.StartsEnabled);
    High->setEnabled(game.HighEnabled);
    Low->setEnabled(game.LowEnabled);
}

void HighLow::closeHandling() {
    game.Close();
}
