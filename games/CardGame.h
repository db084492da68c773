#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class Chance;
class Clock;
class TextForm;
class Workspace;

// What both card games share: their texts, the card draw and names, and the board, which is the
// active document as the games write into it.
namespace cards {

inline const QString kCrLf = QStringLiteral("\r\n");
inline const QString kSeparator = QString(41, u'-');
inline const QString kEndLine = QStringLiteral("------------------ END ------------------");
inline const QString kLoadingText = QString(12, QChar(0x3000)) + QStringLiteral("Loading ");
inline const QString kLoadingDot = QStringLiteral("・");
inline const QString kInterrupted = QStringLiteral("ゲームを中断しました。");

// "A" for 1 and 14, "J", "Q", "K" for 11 to 13, the number otherwise.
QString cardName(int n);

// The states of a game window's buttons: Starts and the game's own two.
struct Buttons {
    bool starts = true;
    bool first = false;
    bool second = false;
    // Shows the states in the window.
    std::function<void()> changed;

    void set(bool startsOn, bool firstOn, bool secondOn) {
        starts = startsOn;
        first = firstOn;
        second = secondOn;
        if (changed) {
            changed();
        }
    }
};

// The game's banner: its name line and its version line between two separators.
struct Banner {
    QString name;
    QString version;
};

// The active document as a game writes into it, looked up afresh for every write. A game
// never overwrites text the user did not agree to lose: the document that the start check
// passed is the game's, and so is every document it took over; a write that would go to
// another document follows it only when that one is whole (no file still going into it) and has
// no unsaved changes, and otherwise interrupts the game (panel 5 says so). With no document
// open, the game ends quietly. After an interruption every write does nothing until the next
// start; after the window's close, nothing at all.
class Board {
public:
    // interrupt(say): stop the game and go back to idle; say: write kInterrupted to panel 5.
    Board(Workspace& workspace, const Clock& clock, Chance& chance,
          std::function<void(bool say)> interrupt);
    ~Board() { *alive_ = false; }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The start check (ConfirmDiscard); when it passes, the active document becomes the game's.
    bool startCheck();
    bool interrupted() const { return interrupted_; }

    void setPanel(const QString& text);
    // The title action: the document emptied, then the banner and an empty line; yielding lets
    // pending events run after the emptying (High & Low).
    void title(const Banner& banner, bool yielding = false);
    // At the caret of the active document (its SelText).
    void insert(const QString& text);
    // The document's whole text followed by the addition.
    void append(const QString& text);
    // The end of a game: the document counts as unchanged.
    void markUnchanged();
    // Lets pending events run; false if the board (and its game) went away or was closed
    // meanwhile: the caller must then touch nothing of its own.
    bool yield();
    // True while the board lives and its window is open: kept across a yield or a deal by the
    // game's handlers.
    std::shared_ptr<bool> alive() const { return alive_; }
    // The window closes: the game ends where it stands, also in a handler that is letting
    // events run, and nothing more is written.
    void close() { *alive_ = false; }

    // A re-seeded uniform draw of 1 to kinds.
    int draw(int kinds);

private:
    TextForm* target();

    Workspace& workspace_;
    const Clock& clock_;
    Chance& chance_;
    std::function<void(bool)> interrupt_;
    // The documents the game may write into: the one the start check passed, and those it
    // took over since.
    QList<QPointer<TextForm>> documents_;
    bool interrupted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The loading animation's tick (every 500 ms from a start) writes by the step before the tick;
// true at step 5, when the game deals instead. The game then adds 1 to the step.
bool loadingTick(Board& board, int step);

}  // namespace cards
