/*
 * Plays a round of Black Jack as a chain of timer ticks: handlers draw a card or decide a step,
 * then start the timer for what follows. After the loading ticks, deal() gives the dealer one card
 * and the player two; Hit adds a card, and Stand hands over to onOyak, which keeps starting Oya
 * until the dealer stops or busts. onKekka writes the verdict and endGame returns to idle. phase_
 * decides whether Hit and Stand count. A write through board_ may call interrupt(), so code that
 * starts a timer or enables the player's turn after writing checks interrupted() first.
 */
#include "games/BlackJackGame.h"

namespace {
const QString kStarted = QStringLiteral("Black Jackを開始しました。");
const QString kEnded = QStringLiteral("Black Jackが終了しました。");
const QString kHidden = QStringLiteral("Black Jackフォームを非表示にしました。");
const cards::Banner kBanner{QStringLiteral("-------------- Black  Jack ---------------"),
                            QStringLiteral("----------------- Vr. 1.1 -----------------")};
const QString kDealerHand = QStringLiteral("親:");
const QString kPlayerHand = QStringLiteral("貴方:");
const QString kTotal = QStringLiteral("　　合計:");
const QString kHidden2nd = QStringLiteral("[?]");
// Must stay above the result texts: they are built from it at start-up, in the order of
// definition.
const QString kIndent = QString(10, QChar(0x3000));
const QString kDealerBust = kIndent + QStringLiteral("親がバストです。");
const QString kPlayerBust = kIndent + QStringLiteral("貴方がバストです。");
const QString kWin = kIndent + QStringLiteral("貴方の勝ちです。");
const QString kLose = kIndent + QStringLiteral("貴方の負けです。");
const QString kDraw = kIndent + QStringLiteral("引き分けです。");
// The dealer draws 1 to 13 and the player 1 to 10, so only the dealer can get J, Q or K, which
// value() counts as 10.
constexpr int kDealerKinds = 13;
constexpr int kPlayerKinds = 10;
constexpr int kLimit = 21;

// Text that is not a number reads as 0.
int number(const QString& total) {
    return total.toInt();
}
}  // namespace

// The intervals order the deal: the dealer's card comes after 10 ms, the player's two after 20 and
// 40 ms. The 700 ms of oyak leave Oya time to add its card before the next decision.
BlackJackGame::BlackJackGame(Workspace& workspace, const Clock& clock, Chance& chance,
                             TimerSource& timers)
    : Loading(timers.make(500, [this] { onLoading(); })),
      Oya(timers.make(10, [this] { onOya(); })),
      Zibu(timers.make(20, [this] { onZibu(); })),
      oyak(timers.make(700, [this] { onOyak(); })),
      Kekka(timers.make(500, [this] { onKekka(); })),
      board_(workspace, clock, chance, [this](bool say) { interrupt(say); }) {}

void BlackJackGame::title() {
    board_.title(kBanner);
}

// The value is fixed when the card is drawn and not revised later. An ace as second card on 10
// gives 10 + 11 = 21; on 8 it gives 8 + 1 = 9.
int BlackJackGame::value(int n, int count, int total) {
    if (n == 1) {
        // The ace: 10 as a first card or above 10, 11 at exactly 10, else 1.
        if (count == 1 || total > 10) {
            return 10;
        }
        return total == 10 ? 11 : 1;
    }
    return std::min(n, 10);
}

void BlackJackGame::Start() {
    if (!buttons.starts || !board_.startCheck()) {
        return;
    }
    OyaSum = YouSum = QStringLiteral("0");
    OyaAll = kDealerHand;
    YouAll = kPlayerHand;
    LoadStep = OyaCount = YouCount = OyaNum = YouNum = 0;
    YouCard.clear();
    board_.setPanel(kStarted);
    buttons.set(false, buttons.first, buttons.second);
    phase_ = Phase::Loading;
    title();
    if (!board_.interrupted()) {
        Loading->start();
    }
}

void BlackJackGame::onLoading() {
    if (cards::loadingTick(board_, LoadStep)) {
        deal();
    }
    ++LoadStep;
}

void BlackJackGame::deal() {
    title();
    // title() may have interrupted the game and stopped the timers; going on would start them
    // again.
    if (board_.interrupted()) {
        return;
    }
    Oya->start();
    YouAll = kPlayerHand;
    Zibu->start();
    phase_ = Phase::Dealing;
    buttons.set(false, true, true);
    LoadStep = 0;
    Loading->stop();
}

void BlackJackGame::onOya() {
    ++OyaCount;
    const int n = board_.draw(kDealerKinds);
    OyaNum = value(n, OyaCount, number(OyaSum));
    OyaCard = cards::cardName(n);
    OyaAll += u'[' + OyaCard + u']';
    OyaSum = QString::number(number(OyaSum) + OyaNum);
    title();
    // At the first card the player holds nothing yet, so only the dealer's line is written. Later
    // cards come after Stand and show both hands.
    if (OyaCount == 1) {
        board_.insert(OyaAll + kHidden2nd + kTotal + OyaSum + cards::kCrLf + cards::kCrLf);
    } else {
        board_.insert(OyaAll + kTotal + OyaSum + cards::kCrLf + cards::kCrLf);
        board_.insert(YouAll + kTotal + YouSum);
    }
    if (board_.interrupted()) {
        return;
    }
    if (number(OyaSum) > kLimit) {
        board_.append(cards::kCrLf + cards::kCrLf + kDealerBust + cards::kCrLf + cards::kCrLf);
        phase_ = Phase::Settling;
        Kekka->start();
    }
    // One start gives one card: the timer stops in its first tick.
    Oya->stop();
}

void BlackJackGame::onZibu() {
    ++YouCount;
    const int n = board_.draw(kPlayerKinds);
    YouNum = value(n, YouCount, number(YouSum));
    YouCard = cards::cardName(n);
    YouAll += u'[' + YouCard + u']';
    YouSum = QString::number(number(YouSum) + YouNum);
    title();
    board_.insert(OyaAll + kHidden2nd + kTotal + OyaSum + cards::kCrLf + cards::kCrLf);
    board_.insert(YouAll + kTotal + YouSum);
    // interrupt() has reset YouSum to 0 by now, so going on would take the branch without a bust
    // and enable Hit and Stand in an idle game.
    if (board_.interrupted()) {
        return;
    }
    if (number(YouSum) > kLimit) {
        board_.append(cards::kCrLf + cards::kCrLf + kPlayerBust + cards::kCrLf + cards::kCrLf);
        phase_ = Phase::Settling;
        Kekka->start();
    } else {
        // After the first card of the deal the buttons are already on, but the phase stays
        // Dealing, so clicks are ignored until the second card is down.
        if (YouCount >= 2) {
            phase_ = Phase::PlayerTurn;
        }
        buttons.set(buttons.starts, true, true);
    }
    // During the deal the timer runs on from card 1 to card 2. After a Hit the count is at least
    // 3, so a single tick draws one card.
    if (YouCount != 1) {
        Zibu->stop();
    }
}

void BlackJackGame::Hit() {
    // Only in the player's turn: a click queued during the deal or the dealer's turn does nothing.
    if (phase_ != Phase::PlayerTurn) {
        return;
    }
    phase_ = Phase::Drawing;
    buttons.set(buttons.starts, false, false);
    Zibu->start();
}

void BlackJackGame::Stand() {
    if (phase_ != Phase::PlayerTurn) {
        return;
    }
    phase_ = Phase::DealerTurn;
    buttons.set(buttons.starts, false, false);
    // Oya draws the dealer's second card at once; oyak first decides 700 ms later, with that card
    // in the total.
    Oya->start();
    oyak->start();
}

// The dealer's choice is partly chance: up to 9 always draws, 10 to 14 draws in 4 of 5 cases, 15
// to 18 in 1 of 10, and 19 to 21 in 1 of 20. When it draws, oyak keeps running and decides again
// on the new total.
void BlackJackGame::onOyak() {
    const int total = number(OyaSum);
    bool draws = false;
    if (total <= 9) {
        draws = true;
    } else if (total <= 14) {
        draws = board_.draw(5) != 2;
    } else if (total <= 18) {
        draws = board_.draw(10) == 5;
    } else if (total <= kLimit) {
        draws = board_.draw(20) == 10;
    } else {
        return;  // the bust has started the settlement already
    }
    if (draws) {
        Oya->start();
        return;
    }
    phase_ = Phase::Settling;
    Kekka->start();
    oyak->stop();
}

void BlackJackGame::onKekka() {
    const int dealer = number(OyaSum);
    const int player = number(YouSum);
    // A bust has already written its line and the blank line after it, so the verdict follows
    // directly; the comparison below has to add its own line breaks.
    if (dealer > kLimit) {
        board_.append(kWin);
    } else if (player > kLimit) {
        board_.append(kLose);
    } else {
        board_.append(cards::kCrLf + cards::kCrLf +
                      (dealer > player   ? kLose
                       : player > dealer ? kWin
                                         : kDraw));
    }
    board_.append(cards::kCrLf + cards::kCrLf + cards::kEndLine);
    endGame();
}

void BlackJackGame::endGame() {
    board_.markUnchanged();
    // An interrupted game keeps the interruption message in panel 5.
    if (!board_.interrupted()) {
        board_.setPanel(kEnded);
    }
    phase_ = Phase::Idle;
    buttons.set(true, buttons.first, buttons.second);
    stopAll();
}

void BlackJackGame::stopAll() {
    for (GameTimer* timer : {Loading.get(), Oya.get(), Zibu.get(), oyak.get(), Kekka.get()}) {
        timer->stop();
    }
}

// Called by the board from inside a write, so the handler that was writing continues afterwards
// with these fields already reset.
void BlackJackGame::interrupt(bool say) {
    stopAll();
    phase_ = Phase::Idle;
    OyaSum = YouSum = QStringLiteral("0");
    LoadStep = OyaCount = YouCount = OyaNum = YouNum = 0;
    buttons.set(true, false, false);
    if (say) {
        board_.setPanel(cards::kInterrupted);
    }
}

// Closing the board first turns later document writes into no-ops. setPanel does not depend on
// that, so the hide message still appears.
void BlackJackGame::Close() {
    board_.close();
    OyaSum = YouSum = QStringLiteral("0");
    OyaAll.clear();
    YouAll.clear();
    LoadStep = OyaCount = YouCount = OyaNum = YouNum = 0;
    OyaCard.clear();
    YouCard.clear();
    stopAll();
    phase_ = Phase::Idle;
    board_.setPanel(kHidden);
}
