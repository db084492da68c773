/*
 * Plays a round of High & Low: Start runs the loading ticks, deal() draws both cards and shows the
 * first, and Choose reveals the second and judges the guess. The titles here let pending events
 * run, so the window may close or the game be destroyed in the middle of a method. Each method
 * that yields therefore takes a copy of the board's alive flag or uses the result of yield(), and
 * touches no member once it is false.
 */
#include "games/HighLowGame.h"

namespace {
const QString kStarted = QStringLiteral("High & Lowを開始しました。");
const QString kEnded = QStringLiteral("High & Lowが終了しました。");
const QString kHidden = QStringLiteral("high & Lowフォームを非表示にしました。");
const cards::Banner kBanner{QStringLiteral("-------------- High & Low ---------------"),
                            QStringLiteral("----------------- Vr. 1.0 -----------------")};
const QString kFirst = QStringLiteral("1枚目　[ ");
const QString kSecond = QStringLiteral("2枚目　[ ");
const QString kClose = QStringLiteral(" ]");
const QString kHiddenSecond = QStringLiteral("2枚目　[ ？ ]");
const QString kQuestion = QStringLiteral("High or Low？");
const QString kVerdict = QStringLiteral("貴方の予想は… %1 です。");
const QString kHit = QStringLiteral("アタリ");
const QString kMiss = QStringLiteral("ハズレ");
constexpr int kKinds = 13;
// Above the king's 13, so plain number comparison ranks the ace highest; cardName() shows 14 as A.
constexpr int kAce = 14;
}  // namespace

HighLowGame::HighLowGame(Workspace& workspace, const Clock& clock, Chance& chance,
                         TimerSource& timers)
    : Loading(timers.make(500, [this] { onLoading(); })),
      board_(workspace, clock, chance, [this](bool say) { interrupt(say); }) {}

void HighLowGame::reset() {
    LoadStep = FirstNum = SecondNum = 0;
    FirstCard.clear();
    SecondCard.clear();
    Guess.clear();
    guessing_ = false;
}

void HighLowGame::Start() {
    if (!buttons.starts || !board_.startCheck()) {
        return;
    }
    reset();
    board_.setPanel(kStarted);
    // Starts goes off before the title lets events run, so a second click in that time is refused
    // by the check above.
    buttons.set(false, buttons.first, buttons.second);
    const auto alive = board_.alive();
    board_.title(kBanner, true);
    // The alive test comes first: if it is false, board_ may no longer exist.
    if (*alive && !board_.interrupted()) {
        Loading->start();
    }
}

void HighLowGame::onLoading() {
    // deal() returns false when the game may be gone, so LoadStep must not be touched then. An
    // interrupted deal returns true, and the increment does no harm because Start resets the step.
    if (cards::loadingTick(board_, LoadStep) && !deal()) {
        return;
    }
    ++LoadStep;
}

bool HighLowGame::deal() {
    const auto alive = board_.alive();
    board_.title(kBanner, true);
    if (!*alive) {
        return false;
    }
    if (board_.interrupted()) {
        return true;
    }
    // Two independent draws; an ace ranks above the king.
    FirstNum = board_.draw(kKinds);
    SecondNum = board_.draw(kKinds);
    FirstNum = FirstNum == 1 ? kAce : FirstNum;
    SecondNum = SecondNum == 1 ? kAce : SecondNum;
    FirstCard = cards::cardName(FirstNum);
    SecondCard = cards::cardName(SecondNum);
    if (!board_.yield()) {
        return false;
    }
    board_.insert(kFirst + FirstCard + kClose + cards::kCrLf + cards::kCrLf);
    board_.insert(kHiddenSecond + cards::kCrLf + cards::kCrLf);
    board_.insert(kQuestion);
    // Without this return an interrupted game, already reset to idle, would accept a guess on
    // cleared cards.
    if (board_.interrupted()) {
        return true;
    }
    guessing_ = true;
    buttons.set(buttons.starts, true, true);
    LoadStep = 0;
    Loading->stop();
    return true;
}

void HighLowGame::Choose(bool high) {
    // Once, and only while the player decides: the buttons go off before events may run, so
    // a second click cannot come back in here.
    if (!guessing_) {
        return;
    }
    guessing_ = false;
    buttons.set(buttons.starts, false, false);
    Guess = high ? QStringLiteral("High") : QStringLiteral("Low");
    const auto alive = board_.alive();
    board_.title(kBanner, true);
    if (!*alive) {
        return;
    }
    board_.insert(kFirst + FirstCard + kClose + cards::kCrLf + cards::kCrLf);
    board_.insert(kSecond + SecondCard + kClose + cards::kCrLf + cards::kCrLf);
    // Equal cards count as a hit for either guess. With A (14) first and K (13) second, Low hits
    // and High misses.
    const bool hit = (Guess == QStringLiteral("Low") && FirstNum > SecondNum) ||
                     (Guess == QStringLiteral("High") && FirstNum < SecondNum) ||
                     (!Guess.isEmpty() && FirstNum == SecondNum);
    board_.insert(kVerdict.arg(hit ? kHit : kMiss) + cards::kCrLf + cards::kCrLf);
    board_.insert(cards::kEndLine);
    // interrupt() has set the buttons and any message already; going on would overwrite the
    // message with the normal end.
    if (board_.interrupted()) {
        return;
    }
    board_.markUnchanged();
    board_.setPanel(kEnded);
    buttons.set(true, false, false);
    Loading->stop();
}

// Runs inside a board write, so the method that was writing finds its cards and guess cleared when
// it continues.
void HighLowGame::interrupt(bool say) {
    Loading->stop();
    reset();
    buttons.set(true, false, false);
    if (say) {
        board_.setPanel(cards::kInterrupted);
    }
}

void HighLowGame::Close() {
    board_.setPanel(kHidden);
    // Clears the alive flag, so a Start, deal or Choose that is still letting events run returns
    // without writing more.
    board_.close();
    reset();
    Loading->stop();
}
