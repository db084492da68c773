/*
 * Plays the two card games through their windows and checks the text they write, the panels and
 * the buttons. Most tests build a Table, which joins a virtual clock, scripted draws and a main
 * window: they queue the draws, press Starts, advance the clock and read the document. Draws leave
 * the script in order, so they must be queued before the game step that takes them, and each with
 * the number of kinds that step draws from. Two tests do without a Table: one opens the windows
 * from the menu, the other plays on real timers with real chance.
 */
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "VirtualTime.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "games/BlackJack.h"
#include "games/HighLow.h"

namespace {
// The editor's Text() is compared with its line ends included, so the transcripts are built with
// CR LF throughout.
const QString kCrLf = QStringLiteral("\r\n");
const QString kSeparator = QString(41, u'-');
const QString kEnd = QStringLiteral("------------------ END ------------------");
// Ten full-width spaces, set before the bust and result lines of Black Jack.
const QString kIndent = QString(10, QChar(0x3000));

QString banner(bool blackJack) {
    const QString name = blackJack ? QStringLiteral("-------------- Black  Jack ---------------")
                                   : QStringLiteral("-------------- High & Low ---------------");
    const QString version = blackJack
                                ? QStringLiteral("----------------- Vr. 1.1 -----------------")
                                : QStringLiteral("----------------- Vr. 1.0 -----------------");
    // Ends with an empty line, so what a game writes next starts directly after the banner.
    return kSeparator + kCrLf + name + kCrLf + version + kCrLf + kSeparator + kCrLf + kCrLf;
}

// A Black Jack transcript: the hands, the bust line if any, the result line, the end.
QString blackJackEnd(const QString& dealer, const QString& player, const QString& bust,
                     const QString& result) {
    QString text = banner(true) + dealer + kCrLf + kCrLf + player + kCrLf + kCrLf;
    // Without a bust the line goes together with the empty line after it; an empty string in the
    // table means just that.
    if (!bust.isEmpty()) {
        text += kIndent + bust + kCrLf + kCrLf;
    }
    return text + kIndent + result + kCrLf + kCrLf + kEnd;
}
// A main window with virtual time and scripted chance, and the game windows it owns.
struct Table {
    // Before the window's owner, which destroys the window, and so its timers, last.
    VirtualTimers timers;
    ScriptedChance chance;
    MainFixture f;

    template <typename W>
    W* make() {
        // The main window is the parent and owns the game window. A closed window also deletes
        // itself once events run, so the pointer returned must not be used after that.
        return new W(f.m(), &f.m(), f.clock, chance, &timers);
    }
};
}  // namespace

// A slot ending in _data supplies the rows for the test of the same name. Each test builds its own
// window and script, so none depends on what another left behind.
class TestGames : public QObject {
    Q_OBJECT
private slots:
    void blackJackDeals_data();
    void blackJackDeals();
    void highLowGuesses_data();
    void highLowGuesses();
    void loadingAnimationEveryHalfSecond();
    void refusedStartChangesNothing();
    void showAndHideReportOnce_data();
    void showAndHideReportOnce();
    void closedMidGameStopsAndStartsAfresh();
    void switchedDocumentFollowsOrStops();
    void queuedClicksDoNothing();
    void closedWhileEventsRunEndsAtOnce_data();
    void closedWhileEventsRunEndsAtOnce();
    void neverWritesIntoAFileStillLoading();
    void lastDocumentClosedEndsQuietly();
    void realTimersPlayWholeGames();
    void playedByKeyboardKeepTheFocus();
};

void TestGames::blackJackDeals_data() {
    // Cards and kinds run in parallel, one pair for each draw. In these rows the dealer's cards
    // are drawn from 13 kinds and the player's from 10; a decision is drawn from 10 kinds at
    // totals of 15 to 18 and from 20 kinds at 19 and 20.
    QTest::addColumn<QList<int>>("cards");  // dealer and player draws and decisions, in order
    QTest::addColumn<QList<int>>("kinds");  // of how many kinds each draw is
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QString>("transcript");
    // The dealer's first card, the player's two, then each hit, the dealer's second card and the
    // decisions (drawn only at a total of 10 or more) with the dealer's cards between them.
    QTest::newRow("player busts") << QList<int>{5, 10, 9, 5} << QList<int>{13, 10, 10, 10}
                                  << QStringList{"hit"}
                                  << blackJackEnd("親:[5][?]　　合計:5",
                                                  "貴方:[10][9][5]　　合計:24",
                                                  "貴方がバストです。", "貴方の負けです。");
    // The dealer has 10 and K, which counts 10, so 20. The decision 10 of 20 makes him draw again,
    // and the 5 brings him to 25; after a bust no further decision is drawn.
    QTest::newRow("dealer busts") << QList<int>{10, 10, 9, 13, 10, 5}
                                  << QList<int>{13, 10, 10, 13, 20, 13} << QStringList{"stand"}
                                  << blackJackEnd("親:[10][K][5]　　合計:25",
                                                  "貴方:[10][9]　　合計:19", "親がバストです。",
                                                  "貴方の勝ちです。");
    // At 5 + 10 = 15 the decision 1 of 10 makes the dealer stop, and 19 beats 15.
    QTest::newRow("player wins") << QList<int>{5, 10, 9, 13, 1} << QList<int>{13, 10, 10, 13, 10}
                                 << QStringList{"stand"}
                                 << blackJackEnd("親:[5][K]　　合計:15", "貴方:[10][9]　　合計:19",
                                                 "", "貴方の勝ちです。");
    QTest::newRow("9 loses to 17")
        << QList<int>{10, 4, 5, 7, 1} << QList<int>{13, 10, 10, 13, 10} << QStringList{"stand"}
        << blackJackEnd("親:[10][7]　　合計:17", "貴方:[4][5]　　合計:9", "", "貴方の負けです。");
    QTest::newRow("draw") << QList<int>{10, 10, 8, 8, 1} << QList<int>{13, 10, 10, 13, 10}
                          << QStringList{"stand"}
                          << blackJackEnd("親:[10][8]　　合計:18", "貴方:[10][8]　　合計:18", "",
                                          "引き分けです。");
    // The player's first ace counts 10, a second at exactly 10 counts 11; the dealer's ace at 5
    // counts 1, at 16 counts 10; the dealer always draws at 9 or less.
    QTest::newRow("aces by the rule")
        << QList<int>{5, 1, 1, 1, 13, 5, 1} << QList<int>{13, 10, 10, 13, 13, 10, 13}
        << QStringList{"stand"}
        << blackJackEnd("親:[5][A][K][A]　　合計:26", "貴方:[A][A]　　合計:21", "親がバストです。",
                        "貴方の勝ちです。");
    // The dealer's first ace counts 10; the player's ace at 5 counts 1.
    QTest::newRow("first-card ace of the dealer")
        << QList<int>{1, 2, 3, 1, 9, 1} << QList<int>{13, 10, 10, 10, 13, 20}
        << QStringList{"hit", "stand"}
        << blackJackEnd("親:[A][9]　　合計:19", "貴方:[2][3][A]　　合計:6", "", "貴方の負けです。");
}

void TestGames::blackJackDeals() {
    QFETCH(QList<int>, cards);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, moves);
    QFETCH(QString, transcript);
    Table t;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // The value is the middle of the card's share of 0 to 1: card 5 of 13 gives 4.5 / 13,
        // about 0.346. With a wrong number of kinds it would come out as another card.
        t.chance.values.enqueue(ScriptedChance::drawing(cards[i], kinds[i]));
    }
    auto* window = t.make<BlackJack>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    QVERIFY(!window->Starts->isEnabled());
    t.timers.advance(3100);  // the deal at 3.0 s, the cards 10, 20 and 40 ms later
    QVERIFY(window->hit->isEnabled() && window->stand->isEnabled());
    for (const QString& move : moves) {
        QTest::mouseClick(move == "hit" ? window->hit : window->stand, Qt::LeftButton);
        // A hit needs only the time for one card; after a stand the dealer's whole turn has to fit
        // in.
        t.timers.advance(move == "hit" ? 100 : 20000);
    }
    t.timers.advance(5000);
    QCOMPARE(t.f.editor()->Text(), transcript);
    // Catches a game that draws too little. One that draws too much would get 0 from the empty
    // script without notice, but shows in the count of reseeds below, which is one for each draw.
    QVERIFY(t.chance.values.isEmpty());
    QCOMPARE(t.chance.reseeds, int(cards.size()));
    // The end of a game.
    QCOMPARE(t.f.panel(2), QString("変更:なし"));
    QCOMPARE(t.f.panel(5), QString("Black Jackが終了しました。"));
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!window->hit->isEnabled() && !window->stand->isEnabled());
    QVERIFY(!t.timers.anyActive());
    window->close();
}

void TestGames::highLowGuesses_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("shown");  // the two names
    QTest::addColumn<QString>("verdict");
    // A card's number is its rank, shown as A for 1, Q for 12 and K for 13. From 7 to 12 the
    // second card is higher, so High is right and Low is wrong.
    QTest::newRow("high, right") << 7 << 12 << true << "7 Q"
                                 << "アタリ";
    QTest::newRow("low, wrong") << 7 << 12 << false << "7 Q"
                                << "ハズレ";
    // Equal cards win whichever way the player guessed.
    QTest::newRow("equal, high") << 5 << 5 << true << "5 5"
                                 << "アタリ";
    QTest::newRow("equal, low") << 5 << 5 << false << "5 5"
                                << "アタリ";
    // The ace ranks above the king although its number is 1: after an ace, a king is lower, so
    // High loses and Low wins.
    QTest::newRow("ace first loses high") << 1 << 13 << true << "A K"
                                          << "ハズレ";
    QTest::newRow("ace first wins low") << 1 << 13 << false << "A K"
                                        << "アタリ";
    QTest::newRow("two aces") << 1 << 1 << true << "A A"
                              << "アタリ";
    QTest::newRow("2 then low") << 2 << 3 << false << "2 3"
                                << "ハズレ";
}

void TestGames::highLowGuesses() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, high);
    QFETCH(QString, shown);
    QFETCH(QString, verdict);
    Table t;
    // Both cards come from 13 kinds, the first card's value queued first.
    t.chance.values << ScriptedChance::drawing(first, 13) << ScriptedChance::drawing(second, 13);
    auto* window = t.make<HighLow>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    t.timers.advance(3000);
    const QStringList names = shown.split(' ');
    // The second card stays hidden behind a question mark until the guess, so the player's text
    // gives nothing away.
    QCOMPARE(t.f.editor()->Text(), banner(false) + "1枚目　[ " + names[0] + " ]" + kCrLf + kCrLf +
                                       "2枚目　[ ？ ]" + kCrLf + kCrLf + "High or Low？");
    QVERIFY(window->High->isEnabled() && window->Low->isEnabled());
    QTest::mouseClick(high ? window->High : window->Low, Qt::LeftButton);
    // The clock is not advanced after the click: the guess is answered within the click itself,
    // and the text already ends the game.
    QCOMPARE(t.f.editor()->Text(), banner(false) + "1枚目　[ " + names[0] + " ]" + kCrLf + kCrLf +
                                       "2枚目　[ " + names[1] + " ]" + kCrLf + kCrLf +
                                       "貴方の予想は… " + verdict + " です。" + kCrLf + kCrLf +
                                       kEnd);
    QCOMPARE(window->game.Guess, QString(high ? "High" : "Low"));
    QCOMPARE(t.f.panel(2), QString("変更:なし"));
    QCOMPARE(t.f.panel(5), QString("High & Lowが終了しました。"));
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!window->High->isEnabled() && !window->Low->isEnabled());
    QVERIFY(!t.timers.anyActive());
    window->close();
}

void TestGames::loadingAnimationEveryHalfSecond() {
    Table t;
    auto* window = t.make<BlackJack>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    QCOMPARE(t.f.panel(5), QString("Black Jackを開始しました。"));
    const QString loading = QString(12, QChar(0x3000)) + "Loading ";
    // Entry i is the text i half seconds after the click, entry 0 being the click itself. The word
    // appears at 1.0 s, the dots at 1.5, 2.0 and 2.5 s. At 3.0 s the deal clears them, and the
    // banner stands alone because the first card comes 10 ms later.
    const QStringList expected = {banner(true),
                                  banner(true),
                                  banner(true) + loading,
                                  banner(true) + loading + "・",
                                  banner(true) + loading + "・・",
                                  banner(true) + loading + "・・・",
                                  banner(true)};
    // After the deal the step is 1 again (the deal sets 0, its tick adds 1).
    const QList<int> steps = {0, 1, 2, 3, 4, 5, 1};
    for (int tick = 0; tick < expected.size(); ++tick) {
        QCOMPARE(t.f.editor()->Text(), expected[tick]);
        QCOMPARE(window->game.LoadStep, steps[tick]);
        t.timers.advance(500);
    }
    window->close();
}

void TestGames::refusedStartChangesNothing() {
    Table t;
    t.f.type("mine");
    auto* window = t.make<HighLow>();
    window->show();
    // Typed text makes the document count as changed, so Starts asks first. No must leave the
    // text, the panel's mark and the button as they were, with no timer running.
    t.f.prompter.answers.enqueue(Prompter::Answer::No);
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    QCOMPARE(t.f.prompter.asked.size(), 2);  // the question, then the warning
    QCOMPARE(t.f.editor()->Text(), QString("mine"));
    QCOMPARE(t.f.panel(2), QString("変更:あり"));
    QCOMPARE(t.f.panel(5), QString("ドキュメントを保存してください。"));
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!t.timers.anyActive());
    // Yes lets the game have the document.
    t.f.prompter.answers.enqueue(Prompter::Answer::Yes);
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    // After Yes the typed text is replaced at once, before any tick of the clock.
    QCOMPARE(t.f.editor()->Text(), banner(false));
    window->close();
}

void TestGames::showAndHideReportOnce_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("how");
    for (const char* item : {"BJ", "HL"}) {
        // The menu item that shows a window also hides it; closing its frame and pressing Esc must
        // report the same.
        for (const char* how : {"menu", "frame", "Esc"}) {
            QTest::addRow("%s, %s", item, how) << item << how;
        }
    }
}

void TestGames::showAndHideReportOnce() {
    QFETCH(QString, item);
    QFETCH(QString, how);
    const bool blackJack = item == "BJ";
    MainFixture f;
    // Looks the window up afresh on each call. It is created by the menu and deleted after it
    // closes, so a pointer kept from before would dangle. The cast gives both branches one type.
    const auto window = [&]() -> QDialog* {
        return blackJack ? static_cast<QDialog*>(f.m().findChild<BlackJack*>())
                         : f.m().findChild<HighLow*>();
    };
    f.choose(item.toLatin1().constData());
    QVERIFY(window() && window()->isVisible());
    QCOMPARE(window()->windowTitle(),
             QString(blackJack ? " Black Jack Vr.1.1" : " High & Low Vr.1.0"));
    QCOMPARE(f.panel(5), QString(blackJack ? "Black Jackフォームを表示しました。"
                                           : "High & Lowフォームを表示しました。"));
    // Emptied, so the sentence checked below can only come from the hiding.
    f.m().setPanel(5, QString());
    if (how == "menu") {
        f.choose(item.toLatin1().constData());
    } else if (how == "frame") {
        window()->close();
    } else {
        QTest::keyClick(window(), Qt::Key_Escape);
    }
    // The High & Low sentence starts with a small h here, unlike the one for showing; the
    // comparison is exact.
    QCOMPARE(f.panel(5), QString(blackJack ? "Black Jackフォームを非表示にしました。"
                                           : "high & Lowフォームを非表示にしました。"));
    // Hiding and deletion are two steps. This text stands in the panel while the window is
    // deleted, so a second report at that point would overwrite it.
    f.m().setPanel(5, "later");
    QTRY_VERIFY(!window());
    QCOMPARE(f.panel(5), QString("later"));
    // Shown again: a fresh window, only Starts enabled.
    f.choose(item.toLatin1().constData());
    QVERIFY(window());
    const QList<QPushButton*> buttons = window()->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The button named Titles takes no part in the game and is left out of the check.
        if (button->objectName() != "Titles") {
            QCOMPARE(button->isEnabled(), button->objectName() == "Starts");
        }
    }
    window()->close();
}

void TestGames::closedMidGameStopsAndStartsAfresh() {
    Table t;
    auto* window = t.make<BlackJack>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    t.timers.advance(3100);
    // No draws were queued, so the script deals 0 each time; which cards appear does not matter
    // here, only that the text stops growing.
    const QString partial = t.f.editor()->Text();
    QVERIFY(partial.contains("貴方:"));
    window->close();
    QCOMPARE(t.f.panel(5), QString("Black Jackフォームを非表示にしました。"));
    QTRY_VERIFY(!t.f.m().findChild<BlackJack*>());
    QVERIFY(!t.timers.anyActive());
    // Long enough for the game to have gone on if a timer had outlived the window.
    t.timers.advance(10000);
    QCOMPARE(t.f.editor()->Text(), partial);
    QCOMPARE(t.f.panel(2), QString("変更:あり"));  // the game did not get to its end
}

void TestGames::switchedDocumentFollowsOrStops() {
    Table t;
    t.chance.values << ScriptedChance::drawing(7, 13) << ScriptedChance::drawing(9, 13);
    TextForm* first = t.f.active();
    auto* window = t.make<HighLow>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    // Still in the loading phase, which ends at 3.0 s, so the deal falls after the switch.
    t.timers.advance(1200);
    // An unchanged document taken over mid-game: the writes follow it.
    t.f.choose("NewPages");
    TextForm* second = t.f.active();
    QVERIFY(second != first);
    t.timers.advance(2000);
    // At 3.2 s the deal has been written to the new document, since the game writes to the active
    // document at each step and not to the one it began in.
    QVERIFY(second->TextErea->Text().endsWith("High or Low？"));
    // Back by its tab to the document the game started in: still the game's.
    t.f.m().TabList->setCurrentIndex(0);
    QCOMPARE(t.f.active(), first);
    QTest::mouseClick(window->High, Qt::LeftButton);
    QVERIFY(first->TextErea->Text().endsWith(kEnd));
    // This document last held an early stage of the game, yet it now has the transcript from the
    // banner on: the game writes its whole text anew instead of adding to what is there.
    QVERIFY(first->TextErea->Text().startsWith(banner(false) + "1枚目　[ 7 ]"));
    QCOMPARE(t.f.panel(5), QString("High & Lowが終了しました。"));
    // A document with unsaved changes is never written over: the game stops.
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    t.timers.advance(1200);
    t.f.choose("NewPages");
    // Typing marks the new document as changed, and the game's next write finds it so.
    t.f.type("keep me");
    t.timers.advance(2000);
    QCOMPARE(t.f.editor()->Text(), QString("keep me"));
    QCOMPARE(t.f.panel(5), QString("ゲームを中断しました。"));
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!window->High->isEnabled());
    QVERIFY(!t.timers.anyActive());
    window->close();
}

void TestGames::queuedClicksDoNothing() {
    Table t;
    t.chance.values << ScriptedChance::drawing(5, 13) << ScriptedChance::drawing(10, 10)
                    << ScriptedChance::drawing(9, 10) << ScriptedChance::drawing(13, 13)
                    << ScriptedChance::drawing(1, 10);
    auto* window = t.make<BlackJack>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    // Cards fall at 3010, 3020 and 3040 ms, so at 3030 the player still lacks the second. The
    // calls below go straight to the game, past the disabled buttons, as a click already queued
    // could.
    t.timers.advance(3030);  // dealt: the dealer's card and the player's first, not the second
    window->game.Hit();
    window->game.Stand();
    t.timers.advance(100);
    // Had Hit counted there would be a third card, and had Stand counted the dealer would have a
    // second.
    QCOMPARE(window->game.YouCount, 2);
    QCOMPARE(window->game.OyaCount, 1);
    QTest::mouseClick(window->stand, Qt::LeftButton);
    window->game.Hit();  // during the dealer's turn
    window->game.Stand();
    t.timers.advance(20000);
    // The dealer stops at 5 + 10 = 15 on the decision 1 of 10, so two cards each is the full game;
    // the end line must also appear just once.
    QCOMPARE(window->game.YouCount, 2);
    QCOMPARE(window->game.OyaCount, 2);
    QCOMPARE(t.f.editor()->Text().count(kEnd), 1);
    window->close();

    // High & Low: a second click queued while the first guess lets events run is not a guess.
    t.chance.values << ScriptedChance::drawing(7, 13) << ScriptedChance::drawing(12, 13);
    auto* highLow = t.make<HighLow>();
    highLow->show();
    QTest::mouseClick(highLow->Starts, Qt::LeftButton);
    t.timers.advance(3000);
    // Queued first but not yet run: it is delivered while Choose(false) below lets events run, in
    // the middle of the first guess.
    QMetaObject::invokeMethod(
        highLow, [highLow] { highLow->game.Choose(true); }, Qt::QueuedConnection);
    highLow->game.Choose(false);
    // Delivers the second guess if it is still waiting, so the checks cannot pass merely because
    // it never ran.
    QCoreApplication::processEvents();
    QCOMPARE(highLow->game.Guess, QString("Low"));
    QCOMPARE(t.f.editor()->Text().count("貴方の予想は"), 1);
    // From 7 to 12 Low is wrong and High would be right, so the verdict too shows which guess
    // counted.
    QVERIFY(t.f.editor()->Text().contains("ハズレ"));
    highLow->close();
}

void TestGames::closedWhileEventsRunEndsAtOnce_data() {
    QTest::addColumn<bool>("atTheGuess");  // else at the deal
    QTest::newRow("the guess") << true;
    QTest::newRow("the deal") << false;
}

void TestGames::closedWhileEventsRunEndsAtOnce() {
    // High & Low lets pending events run after it empties the document; a close that comes then
    // ends the game there: nothing more is written, and panel 5 keeps the hide sentence.
    QFETCH(bool, atTheGuess);
    Table t;
    t.chance.values << ScriptedChance::drawing(7, 13) << ScriptedChance::drawing(12, 13);
    auto* window = t.make<HighLow>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    // At 3000 the first card is shown and the guess is open; at 2900 the deal is one tick away.
    t.timers.advance(atTheGuess ? 3000 : 2900);
    // The close waits in the event queue until the game lets events run. By then the game has
    // emptied the document, which is why the text is expected to be empty and not the banner.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    if (atTheGuess) {
        QVERIFY(window->High->isEnabled());
        QTest::mouseClick(window->High, Qt::LeftButton);
    } else {
        t.timers.advance(100);
    }
    QCOMPARE(t.f.editor()->Text(), QString());
    QCOMPARE(t.f.panel(5), QString("high & Lowフォームを非表示にしました。"));
    QVERIFY(!t.timers.anyActive());
    // Nothing may be written later either, when a tick would have come due.
    t.timers.advance(10000);
    QCOMPARE(t.f.editor()->Text(), QString());
}

void TestGames::neverWritesIntoAFileStillLoading() {
    // A file opened while a game loads goes in piece by piece; the deal comes while it does. The
    // game stops rather than write into it, and a save writes the file back as it was.
    Table t;
    QTemporaryDir dir;
    const QString path = dir.filePath("large.txt");
    QByteArray bytes;
    // At least 4 MiB, so the load is spread over several turns of the event loop and the deal can
    // fall between two pieces.
    for (int line = 0; bytes.size() < 4 * 1024 * 1024; ++line) {
        bytes += "行 " + QByteArray::number(line) + " の本文です。\r\n";
    }
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    for (const bool blackJack : {false, true}) {
        QWidget* window = blackJack ? static_cast<QWidget*>(t.make<BlackJack>())
                                    : static_cast<QWidget*>(t.make<HighLow>());
        window->show();
        // Found by object name, since the pointer's type no longer tells which game it is; both
        // windows name this button Starts.
        QTest::mouseClick(window->findChild<QPushButton*>("Starts"), Qt::LeftButton);
        bool dealtWhileLoading = false;
        // Runs from the event loop while open() below is still loading, and moves the clock past
        // the deal at 3.0 s. It captures locals by reference, so it has to run before this round
        // of the loop ends.
        QTimer::singleShot(0, [&] {
            dealtWhileLoading = t.f.editor()->Loading();
            t.timers.advance(3100);
        });
        t.f.open(path);
        // Without this the test could pass with the deal coming before or after the load, where
        // there is nothing to protect.
        QVERIFY(dealtWhileLoading);
        QVERIFY(!t.f.editor()->Loading());
        // The banner's dashed line occurs nowhere in the file's own lines, so finding it would
        // mean the game had written there.
        QVERIFY(!t.f.editor()->Text().contains(kSeparator));
        QVERIFY(window->findChild<QPushButton*>("Starts")->isEnabled());
        QVERIFY(!t.timers.anyActive());
        QCOMPARE(t.f.panel(2), QString("変更:なし"));
        t.f.choose("Writing");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
        window->close();
        t.f.active()->close();
    }
}

void TestGames::lastDocumentClosedEndsQuietly() {
    Table t;
    auto* window = t.make<BlackJack>();
    window->show();
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    t.timers.advance(1200);
    // A game in progress leaves its document marked as changed, so closing it asks a question;
    // this is the answer.
    t.f.prompter.answers.enqueue(Prompter::Answer::Yes);
    t.f.active()->close();
    QVERIFY(!t.f.active());
    // A marker: the game, finding no document at its next step, must stop without a message of its
    // own.
    t.f.m().setPanel(5, "closed");
    t.timers.advance(30000);
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!t.timers.anyActive());
    QCOMPARE(t.f.panel(5), QString("closed"));
    // A start with no document stays idle.
    QTest::mouseClick(window->Starts, Qt::LeftButton);
    QVERIFY(window->Starts->isEnabled());
    QVERIFY(!t.timers.anyActive());
    window->close();
    auto* highLow = t.make<HighLow>();
    highLow->show();
    QTest::mouseClick(highLow->Starts, Qt::LeftButton);
    QVERIFY(highLow->Starts->isEnabled());
    QVERIFY(!t.timers.anyActive());
    highLow->close();
}

void TestGames::realTimersPlayWholeGames() {
    SystemChance chance;
    MainFixture f;
    // No timer source is passed, so the game runs on real timers.
    auto* blackJack = new BlackJack(f.m(), &f.m(), f.clock, chance);
    blackJack->show();
    QTest::mouseClick(blackJack->Starts, Qt::LeftButton);
    // Loading takes 3 s and the cards a few hundredths more; the limit leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(blackJack->game.YouCount == 2, 6000);
    if (blackJack->stand->isEnabled()) {
        QTest::mouseClick(blackJack->stand, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.editor()->Text().endsWith(kEnd), 30000);
    QCOMPARE(f.panel(5), QString("Black Jackが終了しました。"));
    QVERIFY(blackJack->Starts->isEnabled());
    blackJack->close();

    // Starts on the document the first game left. That game's end marked it unchanged, so no
    // question comes up.
    auto* highLow = new HighLow(f.m(), &f.m(), f.clock, chance);
    highLow->show();
    QTest::mouseClick(highLow->Starts, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(highLow->High->isEnabled(), 6000);
    QTest::mouseClick(highLow->High, Qt::LeftButton);
    QVERIFY(f.editor()->Text().endsWith(kEnd));
    QCOMPARE(f.panel(5), QString("High & Lowが終了しました。"));
    highLow->close();
}

void TestGames::playedByKeyboardKeepTheFocus() {
    // Each press of Space leaves the keyboard focus on a button that can be pressed next.
    Table t;
    // The dealer's ace, the player's 2 and 3, the ace from the hit, the dealer's 9 and the
    // decision to stop at 19: the draws of the row "first-card ace of the dealer".
    for (const auto& [card, kinds] :
         {std::pair{1, 13}, {2, 10}, {3, 10}, {1, 10}, {9, 13}, {1, 20}}) {
        t.chance.values.enqueue(ScriptedChance::drawing(card, kinds));
    }
    auto* blackJack = t.make<BlackJack>();
    blackJack->show();
    blackJack->activateWindow();
    // Only an active window has the keyboard focus, so the test waits for it before sending keys.
    QVERIFY(QTest::qWaitForWindowActive(blackJack));
    const auto press = [](QWidget* window) {
        // The key goes to whatever holds the focus, not to a named button, so a focus left in the
        // wrong place makes the game go wrong.
        QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    };
    blackJack->Starts->setFocus();
    press(blackJack);
    t.timers.advance(3100);
    // Starts is disabled during the game, so the focus has to move on to hit once the player may
    // act.
    QCOMPARE(blackJack->focusWidget(), blackJack->hit);
    press(blackJack);
    t.timers.advance(100);
    QCOMPARE(blackJack->focusWidget(), blackJack->hit);
    QTest::keyClick(blackJack->hit, Qt::Key_Tab);
    QCOMPARE(blackJack->focusWidget(), blackJack->stand);
    press(blackJack);
    t.timers.advance(25000);
    QVERIFY(t.f.editor()->Text().endsWith(kEnd));
    // At the end hit and stand are disabled again, and the focus is back where Space starts the
    // next game.
    QCOMPARE(blackJack->focusWidget(), blackJack->Starts);
    blackJack->close();

    t.chance.values << ScriptedChance::drawing(7, 13) << ScriptedChance::drawing(12, 13);
    auto* highLow = t.make<HighLow>();
    highLow->show();
    highLow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(highLow));
    highLow->Starts->setFocus();
    press(highLow);
    t.timers.advance(3000);
    // The same round for High & Low: from Starts to High at the deal, and back to Starts after the
    // guess.
    QCOMPARE(highLow->focusWidget(), highLow->High);
    press(highLow);
    QVERIFY(t.f.editor()->Text().endsWith(kEnd));
    QCOMPARE(highLow->focusWidget(), highLow->Starts);
    highLow->close();
}

ZEPHALT_TEST_MAIN(TestGames)
#include "tst_games.moc"
