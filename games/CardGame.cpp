/*
 * Carries a card game's output into the active document and draws its cards. A game passes
 * startCheck first, which fixes the document it may write to; after that each text write asks
 * target() again, and is dropped when that returns null. Interruption lasts until the next start,
 * while the shared alive flag, once false, stays so.
 */
#include "games/CardGame.h"

#include <QCoreApplication>
#include <cmath>

#include "document/ConfirmDiscard.h"
#include "document/Messages.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "platform/Chance.h"
#include "platform/Clock.h"

namespace cards {

namespace {}  // namespace

QString cardName(int n) {
    switch (n) {
        case 1:
        case 14:
            return QStringLiteral("A");
        case 11:
            return QStringLiteral("J");
        case 12:
            return QStringLiteral("Q");
        case 13:
            return QStringLiteral("K");
        default:
            return QString::number(n);
    }
}

Board::Board(Workspace& workspace, const Clock& clock, Chance& chance,
             std::function<void(bool)> interrupt)
    : workspace_(workspace), clock_(clock), chance_(chance), interrupt_(std::move(interrupt)) {}

bool Board::startCheck() {
    // No document to play into, or one still going in: the game stays idle.
    if (!workspace_.activeDocument() || !activeDocumentWhole(workspace_) ||
        !ConfirmDiscard(workspace_)) {
        return false;
    }
    documents_ = {workspace_.activeDocument()};
    interrupted_ = false;
    return true;
}

TextForm* Board::target() {
    if (interrupted_ || !*alive_) {
        return nullptr;
    }
    TextForm* active = workspace_.activeDocument();
    if (!active) {
        // Set before the callback, so that a write made from inside it is dropped instead of
        // interrupting again.
        interrupted_ = true;
        interrupt_(false);
        return nullptr;
    }
    // The list holds QPointers, which turn null when a document is destroyed, so a new one at the
    // same address is not mistaken for it.
    if (!documents_.contains(active)) {
        // A document still loading is not whole: the rest of its file would follow the game's
        // text, and a save would write that.
        if (active->TextChange != document_texts::kUnchanged || active->TextErea->Loading()) {
            interrupted_ = true;
            interrupt_(true);
            return nullptr;
        }
        documents_.append(active);  // an unchanged document may take the game over
    }
    return active;
}

// Does not go through target(), so a message still shows once the game is interrupted.
void Board::setPanel(const QString& text) {
    workspace_.setPanel(5, text);
}

void Board::title(const Banner& banner, bool yielding) {
    if (TextForm* form = target()) {
        form->TextErea->SetText(QString());
    }
    // Events may have destroyed the board, so nothing of it may be touched after a false.
    // Otherwise the inserts look up the document anew.
    if (yielding && !yield()) {
        return;
    }
    for (const QString& line : {kSeparator, banner.name, banner.version}) {
        insert(line + kCrLf);
    }
    insert(kSeparator + kCrLf + kCrLf);
}

void Board::insert(const QString& text) {
    if (TextForm* form = target()) {
        form->TextErea->SetSelText(text);
    }
}

void Board::append(const QString& text) {
    if (TextForm* form = target()) {
        form->TextErea->SetText(form->TextErea->Text() + text);
    }
}

void Board::markUnchanged() {
    if (TextForm* form = target()) {
        form->TextChange = document_texts::kUnchanged;
    }
}

bool Board::yield() {
    // The copy outlives the board: its destructor sets the shared flag to false, and reading the
    // member after the events could reach freed memory.
    const std::shared_ptr<bool> alive = alive_;
    QCoreApplication::processEvents();
    return *alive;
}

int Board::draw(int kinds) {
    chance_.reseed(clock_.now().toMSecsSinceEpoch());
    const double r = chance_.next();
    // With 13 kinds, 0.5 gives floor(6.5) + 1 = 7. The clamp keeps a value of exactly 1 at 13
    // instead of 14; kinds must be at least 1.
    return std::clamp(int(std::floor(r * kinds)) + 1, 1, kinds);
}

bool loadingTick(Board& board, int step) {
    if (step == 1) {
        board.insert(kLoadingText);
    } else if (step >= 2 && step <= 4) {
        board.insert(kLoadingDot);
    }
    // Steps outside 1 to 5 write nothing and return false, so a count from 0 has one silent tick
    // first.
    return step == 5;
}

}  // namespace cards
