/*
 * Checks the main window as its user meets it: start-up, menus, toolbar, status bar, side panels,
 * dialogs and keys, and how these cope with other palettes, fonts, widths and locales. The tests
 * that need the window build a MainFixture, trigger commands through it and compare widgets and
 * panel texts with fixed expectations. Expected sizes start from twips, 1440 to the inch, and are
 * turned into pixels mostly with the dpi of the window itself, so they do not depend on one
 * screen's resolution. Panel 4 is filled by a timer, so tests on it set the fixture's clock and
 * then wait.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include <QFileInfo>
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "platform/Translations.h"
#include "platform/Twips.h"
#include "search/SearchForm.h"
#include "search/SearchOnForm.h"
#include "shell/StatusPanels.h"
#include "shell/Version.h"
#include "web/GetSouceForm.h"

// Receives the URLs the Readme command hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot
    // that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

// The slots share one QApplication. A font, icon theme, default locale or URL handler that a test
// leaves changed would reach the tests declared after it, which is why such tests put the setting
// back.
class TestMain : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsTheFirstDocument();
    void menusStartAsDesigned_data();
    void menusStartAsDesigned();
    void toolbarHasItsPositions();
    void toolbarPicturesReadOnEveryPalette();
    void windowsFitTheirTextsAtTheDesktopsFont_data();
    void windowsFitTheirTextsAtTheDesktopsFont();
    void buttonsFollowTheCommandState();
    void clockWritesPanelFour();
    void layoutFollowsTheWindowWidth();
    void sidePanelsKeepListHeightsWhileMinimized();
    void switchingModes_data();
    void switchingModes();
    void statusBarToggles();
    void toolbarDispatchRunsAndReleases();
    void aboutBoxIsModalWithItsTexts();
    void readmeOpensTheFile();
    void screenReadersSeeTheTexts();
    void qtTextsAreJapanese();
    void f6MovesBetweenTheTextAndThePanels();
    void narrowWindows_data();
    void narrowWindows();
    void clockShowsWholeInEveryLocale_data();
    void clockShowsWholeInEveryLocale();
    void toolbarPicturesNeedNoFont();
};

void TestMain::startUpShowsTheFirstDocument() {
    MainFixture f;
    // The title begins with a space, and what follows the name is left open.
    QCOMPARE(f.m().windowTitle().startsWith(" Zephalt Editor"), true);
    QVERIFY(f.active());
    QCOMPARE(f.active()->Tag(), QString("Tab:1"));
    QCOMPARE(f.active()->Caption(), QString("新規(1)"));
    QCOMPARE(f.panel(1), QString("新規(1)"));
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(3), QString("総行数:1/現行数:1"));
    QCOMPARE(f.panel(5), QString("ドキュメントを新規作成しました。"));
    QCOMPARE(f.registryFault(), QString());
    for (const char* menu : {"ChangeMenu", "FontMenu", "SearchMenu"}) {
        QVERIFY2(f.m().isMenuShown(menu), menu);
    }
    QVERIFY(f.enabled("WindowList"));
    // "100000" goes with an unticked RightTurn item; "0" is the value with which a document wraps
    // its lines and the item is ticked.
    QCOMPARE(f.active()->RightTurn.value(), QString("100000"));
    QCOMPARE(f.active()->ChangeLock.value(), QString("False"));
    QVERIFY(f.m().Picture1->isVisible());
    QVERIFY(!f.m().Picture2->isVisible());
    QVERIFY(!f.m().Picture3->isVisible());
    QVERIFY(f.m().Bar1->isVisible());
    QVERIFY(f.m().Times->isActive());
    QVERIFY(!f.m().NS->isActive());
    QCOMPARE(f.m().NList->currentText(), QString("入力支援"));
}

void TestMain::menusStartAsDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    // After start-up, with the first (empty) document active.
    QTest::newRow("NewPages") << "NewPages"
                              << "新規作成" << true << false << false;
    QTest::newRow("NewWrite") << "NewWrite"
                              << "名前をつけて保存" << true << false << false;
    QTest::newRow("Redo") << "Redo"
                          << "元に戻す" << false << false << false;
    // With an empty text there is nothing to copy, so Copys is off, while Puts is on because
    // pasting needs no text.
    QTest::newRow("Copys") << "Copys"
                           << "コピー" << false << false << false;
    QTest::newRow("Puts") << "Puts"
                          << "貼り付け" << true << false << false;
    QTest::newRow("Locks") << "Locks"
                           << "編集ロック" << true << true << false;
    QTest::newRow("Searching") << "Searching"
                               << "検索" << false << false << false;
    QTest::newRow("TabView") << "TabView"
                             << "タブ" << true << true << true;
    QTest::newRow("ListView") << "ListView"
                              << "リスト" << true << true << false;
    QTest::newRow("StatesBarVisble") << "StatesBarVisble"
                                     << "ステータスバー" << true << true << true;
    QTest::newRow("Sien") << "Sien"
                          << "入力支援" << true << true << false;
    QTest::newRow("HtmlView") << "HtmlView"
                              << "HTMLプレビュー" << true << true << false;
    QTest::newRow("BJ") << "BJ"
                        << "Black Jack" << true << false << false;
    QTest::newRow("RightTurn") << "RightTurn"
                               << "右端で折り返す" << true << true << false;
    QTest::newRow("VersionInfomation") << "VersionInfomation"
                                       << "バージョン情報" << true << false << false;
}

void TestMain::menusStartAsDesigned() {
    QFETCH(QString, name);
    MainFixture f;
    QAction* item = f.m().command(name);
    QVERIFY(item);
    QTEST(item->text(), "caption");
    QTEST(item->isEnabled(), "enabled");
    QTEST(item->isCheckable(), "checkable");
    QTEST(item->isChecked(), "checked");
    // Holds for each row: giving one of these items a QAction shortcut makes its row fail.
    QVERIFY(item->shortcut().isEmpty());
}

void TestMain::toolbarHasItsPositions() {
    MainFixture f;
    QStringList layout;
    for (QAction* a : f.m().Toolbar1->actions()) {
        // A separator is written as "|", so that buttons, groups and their order can be compared
        // as one string.
        layout << (a->isSeparator() ? QString("|") : a->objectName());
    }
    QCOMPARE(layout.join(' '),
             QString("ToolNew ToolOpen ToolWrite | ToolPrint | ToolSarch ToolSarchOn | ToolKill "
                     "ToolCopy ToolPut ToolRedo | ToolBold ToolItalic ToolUnderLine ToolFontSet | "
                     "ToolSien | ToolViewer"));
    // 16 buttons and 6 separators.
    QCOMPARE(layout.size(), 22);
    const QStringList toggles = {"ToolBold", "ToolItalic", "ToolUnderLine", "ToolSien",
                                 "ToolViewer"};
    for (QAction* a : f.m().Toolbar1->actions()) {
        if (a->isSeparator()) {
            continue;
        }
        // Compared in both directions: the five toggles must be checkable and the others must not.
        // ToolFontSet stands in the same group as bold and italic but is a plain button.
        QCOMPARE(a->isCheckable(), toggles.contains(a->objectName()));
        QVERIFY2(!a->icon().pixmap(16, 16).isNull(), qPrintable(a->objectName()));
        QVERIFY(!a->toolTip().isEmpty());
    }
    // This tooltip lacks the final "ー" that the menu caption HTMLプレビュー has, so the two texts
    // cannot share one string.
    QCOMPARE(f.m().command("ToolViewer")->toolTip(), QString("HTMLプレビュ"));
    QCOMPARE(f.m().command("ToolUnderLine")->toolTip(), QString("下線"));
}

void TestMain::toolbarPicturesReadOnEveryPalette() {
    // Our own pictures (no theme here): their ink is the palette's button text, dark on a light
    // palette and light on a dark one, and follows a change of palette.
    QIcon::setThemeSearchPaths({});
    MainFixture f;
    const auto inkOf = [](const QAction* action) {
        // The mean lightness of the picture's opaque pixels.
        const QImage image =
            action->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        qreal sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                // The smoothed edges of a stroke are partly transparent; leaving them out keeps
                // the mean to the ink itself.
                if (c.alpha() > 200) {
                    sum += c.lightnessF();
                    ++count;
                }
            }
        }
        // A picture without opaque pixels gives -1, which fails both the lower bound of the light
        // check and the 0.65 of the dark one, so a blank icon cannot pass.
        return count ? sum / count : -1.0;
    };
    const auto ink = [&](const char* key) { return inkOf(f.m().command(key)); };
    const QStringList inked{"ToolBold", "ToolItalic", "ToolUnderLine", "ToolKill"};
    for (const QString& key : inked) {
        QVERIFY2(ink(qPrintable(key)) >= 0 && ink(qPrintable(key)) < 0.35, qPrintable(key));
    }
    QPalette dark = f.m().palette();
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    dark.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    // The palette changes on the window that is already up, so the existing actions have to give
    // new pictures; the 0xfc button text has a lightness of about 0.99, well above the limit of
    // 0.65.
    f.m().setPalette(dark);
    for (const QString& key : inked) {
        QVERIFY2(ink(qPrintable(key)) > 0.65, qPrintable(key));
    }
    // A desktop theme's picture is taken where it reads on the palette: its black bold on the
    // light palette, ours on the dark one.
    QTemporaryDir themes;
    QDir(themes.path()).mkpath("test/16x16/actions");
    QFile index(themes.filePath("test/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write(
        "[Icon Theme]\nName=test\nDirectories=16x16/actions\n\n[16x16/actions]\n"
        "Size=16\nType=Fixed\n");
    // Closed first, so that the whole description is on disk before Qt looks the theme up.
    index.close();
    // The theme's only picture is a black bar on a transparent ground. Its opaque pixels have
    // lightness 0, so their mean is exactly 0.0.
    QImage black(16, 16, QImage::Format_ARGB32);
    black.fill(Qt::transparent);
    QPainter painter(&black);
    painter.fillRect(4, 2, 8, 12, Qt::black);
    painter.end();
    QVERIFY(black.save(themes.filePath("test/16x16/actions/format-text-bold.png")));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("test");
    // The guard also runs when a failed check returns early. It is declared after the directory
    // and before the window, so at the end the window goes first, then the theme settings, then
    // the files.
    const auto restoreTheme = qScopeGuard([] {
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths({});
    });
    MainFixture themed;
    // Makes sure that the theme was found; without this a mistake in the files above would look
    // like a fault of the toolbar.
    QVERIFY(QIcon::hasThemeIcon("format-text-bold"));
    QCOMPARE(inkOf(themed.m().command("ToolBold")), 0.0);
    themed.m().setPalette(dark);
    QVERIFY(inkOf(themed.m().command("ToolBold")) > 0.65);
}

void TestMain::windowsFitTheirTextsAtTheDesktopsFont_data() {
    QTest::addColumn<double>("points");
    QTest::newRow("9 points, as designed") << 9.0;
    QTest::newRow("12 points") << 12.0;
}

void TestMain::windowsFitTheirTextsAtTheDesktopsFont() {
    // At the desktop's font, every text of the windows placed by their designed rectangles is
    // as wide as its control can show, and the controls of a window do not cover one another;
    // at a larger font the windows are larger.
    QFETCH(double, points);
    const QFont before = QApplication::font();
    // The font is set before the fixture is built, so the windows are laid out with it from the
    // start. The guard stands above the fixture, so the old font comes back only after the windows
    // are gone.
    QFont desktop = before;
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    MainFixture f;
    // Fourteen lines make the line total two digits long, a wider text than the one at start-up.
    f.editor()->SetText(
        "一\r\n二\r\n三\r\n四\r\n五\r\n六\r\n七\r\n八\r\n九\r\n十\r\n"
        "一\r\n二\r\n三\r\n四");
    QApplication::processEvents();
    f.clickTool("ToolSarch");
    f.clickTool("ToolSarchOn");
    f.choose("GetSouce");
    // A stack object with a parent must be destroyed before that parent, which would otherwise
    // delete it. Being declared after the fixture ensures this.
    Version about(&f.m());
    QList<QWidget*> windows{f.m().findChild<SearchForm*>(), f.m().findChild<SearchOnForm*>(),
                            f.m().findChild<GetSouceForm*>(), &about,
                            f.m().findChild<StatusPanels*>()};
    QStringList faults;
    for (QWidget* window : windows) {
        QVERIFY(window);
        QList<QWidget*> controls;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(child);
            const auto* button = qobject_cast<QAbstractButton*>(child);
            // Controls other than labels and buttons give an empty text and are skipped, as are
            // labels that wrap, since their width does not tell whether the text fits. isVisibleTo
            // asks whether the control shows once its window does, so it also works for the about
            // box, which is never shown here.
            const QString text = label ? label->text() : button ? button->text() : QString();
            if (text.isEmpty() || !child->isVisibleTo(window) || (label && label->wordWrap())) {
                continue;
            }
            if (child->objectName() == u"Panel5") {
                continue;  // the rest of the row, cut off from the right by design
            }
            controls << child;
            // A push button's own least width aside: its text and a little room.
            const int needed = qobject_cast<const QPushButton*>(child)
                                   ? child->fontMetrics().horizontalAdvance(text) + 6
                                   : child->sizeHint().width();
            // One pixel is allowed for rounding. Faults are collected, not asserted on the spot,
            // so that one run names all the controls that are too narrow.
            if (needed > child->width() + 1) {
                faults << QStringLiteral("%1 \"%2\": %3 px wide, its text %4")
                              .arg(window->objectName(), text)
                              .arg(child->width())
                              .arg(needed);
            }
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                // (A pixel in common is the designed rectangles' own rounding.)
                const QRect common = controls[i]->geometry() & controls[j]->geometry();
                // geometry() is relative to the parent, so only rectangles of siblings can be
                // compared.
                if (controls[i]->parentWidget() == controls[j]->parentWidget() &&
                    common.width() > 1 && common.height() > 1) {
                    faults << QStringLiteral("%1: %2 covers %3")
                                  .arg(window->objectName(), controls[i]->objectName(),
                                       controls[j]->objectName());
                }
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // 4200 twips at 96 dpi are 4200 / 1440 * 96 = 280 pixels. At 9 points the factor is 1 and the
    // width 280; at 12 points it is 12 / 9, which gives 373. The maximum with 1.0 means that a
    // smaller font does not shrink the box.
    QCOMPARE(about.width(), qRound(twips::toPixels(4200, 96.0) * std::max(1.0, points / 9)));
}

void TestMain::buttonsFollowTheCommandState() {
    MainFixture f;
    const QStringList all = {"ToolNew",       "ToolOpen",    "ToolWrite", "ToolPrint",
                             "ToolSarch",     "ToolSarchOn", "ToolKill",  "ToolCopy",
                             "ToolPut",       "ToolRedo",    "ToolBold",  "ToolItalic",
                             "ToolUnderLine", "ToolFontSet", "ToolSien",  "ToolViewer"};
    // Collects the keys in the order of the list above, so the expected lists have to keep that
    // order too.
    const auto enabledButtons = [&] {
        QStringList on;
        for (const QString& key : all) {
            if (f.m().isCommandEnabled(key)) {
                on << key;
            }
        }
        return on;
    };
    // A new, empty, untitled document.
    QCOMPARE(enabledButtons(),
             (QStringList{"ToolNew", "ToolOpen", "ToolPrint", "ToolPut", "ToolBold", "ToolItalic",
                          "ToolUnderLine", "ToolFontSet", "ToolSien", "ToolViewer"}));
    // With no document at all.
    f.active()->close();
    QVERIFY(!f.active());
    // Of the ten buttons enabled for an empty document, six need a document and go off; printing
    // and the input support stay available.
    QCOMPARE(enabledButtons(), (QStringList{"ToolNew", "ToolOpen", "ToolPrint", "ToolSien"}));
    QVERIFY(!f.enabled("BJ"));
    QVERIFY(!f.enabled("HtmlView"));
    QVERIFY(!f.enabled("WindowList"));
}

void TestMain::clockWritesPanelFour() {
    MainFixture f;
    // The fixture's clock stands in for the real time, so the text can be compared exactly. Hour,
    // minute and second have one digit each, which shows that they are padded to two.
    f.clock.time = QDateTime(QDate(2026, 12, 22), QTime(7, 3, 9));
    const QString expected =
        QLocale::system().toString(QDate(2026, 12, 22), QLocale::ShortFormat) + " 07:03:09";
    // The panel is written at a tick of the timer, not at the assignment above, hence the wait of
    // up to a second.
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(4), expected, 1000);
}

void TestMain::layoutFollowsTheWindowWidth() {
    // Works in twips, without a window: 2000 - 200 = 1800 for the tab list and 2000 / 2 + 400 =
    // 1400 for panel 5.
    const Main::Widths w = Main::layoutWidths(2000);
    QCOMPARE(w.tabList, 1800);
    QCOMPARE(w.panel5, 1400);
    MainFixture f;
    f.m().resize(1400, 500);
    QApplication::processEvents();
    // The widths follow the outer width, frame included, not that of the client area. An outer
    // width of 1400 pixels at 96 dpi is 21000 twips, so the tab list gets 20800 twips or 1387
    // pixels, and panel 5 gets 10900 or 727.
    const int outer = f.m().frameGeometry().width();
    const double dpi = f.m().logicalDpiX();
    const int outerTwips = qRound(outer * 1440.0 / dpi);
    QCOMPARE(f.m().TabList->width(), qRound((outerTwips - 200) * dpi / 1440.0));
    QCOMPARE(f.m().Bar1->label(5)->width(), qRound((outerTwips / 2 + 400) * dpi / 1440.0));
    QCOMPARE(f.m().Bar1->label(1)->width(), qRound(2055 * dpi / 1440.0));
}

void TestMain::sidePanelsKeepListHeightsWhileMinimized() {
    MainFixture f;
    f.choose("ListView");
    f.m().Picture3->show();
    QApplication::processEvents();
    const double dpi = f.m().logicalDpiX();
    // A list is 300 twips lower than its panel. The height is rounded to whole twips before the
    // subtraction and to pixels after it; at 96 dpi a panel of 150 pixels is 2250 twips, which
    // leaves 1950 or 130 pixels.
    const auto expectedHeight = [dpi](int panelHeight) {
        return qRound((qRound(panelHeight * 1440.0 / dpi) - 300) * dpi / 1440.0);
    };
    QCOMPARE(f.m().DocumentList->height(), expectedHeight(f.m().Picture2->height()));
    QCOMPARE(f.m().NCommand->height(), expectedHeight(f.m().Picture3->height()));
    const int listHeight = f.m().DocumentList->height();
    const int snippetHeight = f.m().NCommand->height();
    f.m().setWindowState(Qt::WindowMinimized);
    // The panels do change their height here, but while the window is minimized the lists must
    // keep the heights they had.
    f.m().Picture2->resize(f.m().Picture2->width(), 120);
    f.m().Picture3->resize(f.m().Picture3->width(), 120);
    QCOMPARE(f.m().DocumentList->height(), listHeight);
    QCOMPARE(f.m().NCommand->height(), snippetHeight);
    f.m().setWindowState(Qt::WindowNoState);
    // A height other than 120 is needed: resizing a widget to the size it already has sends no
    // resize event, so the lists would not be laid out again.
    f.m().Picture2->resize(f.m().Picture2->width(), 150);
    QCOMPARE(f.m().DocumentList->height(), expectedHeight(150));
}

void TestMain::switchingModes_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<bool>("tabsShown");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<QString>("message");
    QTest::newRow("list") << QStringList{"ListView"} << "ListView" << false << true
                          << "切り替え方式をリストにしました。";
    // Choosing the mode that is already ticked switches it off, and the mode becomes none.
    QTest::newRow("list twice is none") << QStringList{"ListView", "ListView"} << "NoChangeView"
                                        << false << false << "切り替え方式をなしにしました。";
    // The tabs are the mode at start-up, so a single TabView is already the second choice of the
    // same mode.
    QTest::newRow("tab while tab is none") << QStringList{"TabView"} << "NoChangeView" << false
                                           << false << "切り替え方式をなしにしました。";
    QTest::newRow("none twice stays none")
        << QStringList{"NoChangeView", "NoChangeView"} << "NoChangeView" << false << false
        << "切り替え方式をなしにしました。";
    QTest::newRow("list then tab") << QStringList{"ListView", "TabView"} << "TabView" << true
                                   << false << "切り替え方式をタブにしました。";
}

void TestMain::switchingModes() {
    QFETCH(QStringList, commands);
    QFETCH(QString, ticked);
    MainFixture f;
    for (const QString& c : commands) {
        f.m().command(c)->trigger();
    }
    // Goes through all three modes, so that a second tick left on an earlier mode is noticed.
    for (const QString& mode : {QString("NoChangeView"), QString("ListView"), QString("TabView")}) {
        QCOMPARE(f.m().isCommandChecked(mode), mode == ticked);
    }
    QTEST(f.m().Picture1->isVisible(), "tabsShown");
    QTEST(f.m().Picture2->isVisible(), "listShown");
    QTEST(f.panel(5), "message");
}

void TestMain::statusBarToggles() {
    MainFixture f;
    f.choose("StatesBarVisble");
    QVERIFY(!f.m().Bar1->isVisible());
    QVERIFY(!f.checked("StatesBarVisble"));
    QCOMPARE(f.panel(5), QString("ステータスバーを非表示にしました。"));
    // A hidden bar still receives its texts.
    f.type("x");
    f.choose("Clears");
    QCOMPARE(f.panel(5), QString("ドキュメントの内容をクリアしました。"));
    f.choose("StatesBarVisble");
    QVERIFY(f.m().Bar1->isVisible());
    QVERIFY(f.checked("StatesBarVisble"));
    QCOMPARE(f.panel(5), QString("ステータスバーを表示しました。"));
    // Once shown again, the bar must lie below the tab strip and not above it. mapTo gives the
    // strip's position in the window's own coordinates.
    QVERIFY(f.m().Bar1->geometry().top() >=
            f.m().Picture1->mapTo(&f.m(), QPoint(0, 0)).y() + f.m().Picture1->height());
}

void TestMain::toolbarDispatchRunsAndReleases() {
    MainFixture f;
    f.clickTool("ToolNew");
    QCOMPARE(f.active()->Caption(), QString("新規(2)"));
    QVERIFY(!f.checked("ToolNew"));
    // A failing command is abandoned silently; the button is released and the program goes on.
    f.m().bind("ToolPrint", [] { throw std::runtime_error("printer on fire"); });
    // The exception must not leave the click handler: Qt does not support exceptions thrown
    // through its event and signal delivery.
    f.clickTool("ToolPrint");
    QVERIFY(!f.checked("ToolPrint"));
    f.clickTool("ToolNew");
    QCOMPARE(f.active()->Caption(), QString("新規(3)"));
    // A key that is not in the table does nothing.
    QAction stranger("x");
    // Commands are found by the action's object name, so this one has a name that no command
    // bears. A null action must be ignored in the same way.
    stranger.setObjectName("ToolNothing");
    f.m().onToolbarClick(&stranger);
    f.m().onToolbarClick(nullptr);
    // The first document and the two from ToolNew: neither the failed command nor the unknown
    // button added or removed one.
    QCOMPARE(f.m().registry().count(), 3);
}

void TestMain::aboutBoxIsModalWithItsTexts() {
    MainFixture f;
    const QString before = f.panel(5);
    f.choose("VersionInfomation");
    // The prompter only records the request for a modal box, so the test is not held up by it. The
    // texts are then read from a Version made here.
    QCOMPARE(f.prompter.asked.size(), 1);
    QCOMPARE(f.prompter.asked[0].kind, QString("modal"));
    QCOMPARE(f.prompter.asked[0].text, QString("Version"));
    QCOMPARE(f.panel(5), before);
    Version box;
    QCOMPARE(box.findChild<QLabel*>("Label1")->text(), QString("製品名:Zephalt Editor"));
    QCOMPARE(box.findChild<QLabel*>("Ver")->text(), QString("バージョン:2.1"));
    QCOMPARE(box.findChild<QLabel*>("Label3")->text(), QString("完成日:06/05/20"));
    QVERIFY(box.findChild<QLabel*>("Label4")->text().startsWith("開発者:"));
    // At 96 dpi this is 280 by 141 pixels.
    QCOMPARE(box.size(), QSize(qRound(4200 * box.logicalDpiX() / 1440.0),
                               qRound(2115 * box.logicalDpiX() / 1440.0)));
}

void TestMain::readmeOpensTheFile() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    MainFixture f;
    f.choose("HelpFile");
    // Removed before the checks, because a failed check returns at once and would leave the
    // desktop services pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls[0].toLocalFile().endsWith("/Readme.txt"));
    QVERIFY(QFileInfo::exists(catcher.urls[0].toLocalFile()));
    QVERIFY(f.prompter.asked.isEmpty());
}

void TestMain::screenReadersSeeTheTexts() {
    MainFixture f;
    // An object without an accessible interface gives an empty name, so the comparison fails with
    // a message instead of the test crashing.
    const auto name = [](QObject* o) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(f.m().Bar1->label(2)), QString("変更:なし"));
    QCOMPARE(name(f.m().Bar1->label(5)), QString("ドキュメントを新規作成しました。"));
    QCOMPARE(name(f.m().Toolbar1->widgetForAction(f.m().command("ToolOpen"))), QString("開く"));
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(f.m().TabList);
    QVERIFY(tabs && tabs->childCount() >= 1);
    QCOMPARE(tabs->child(0)->text(QAccessible::Name), QString("新規(1)"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.m().DocumentList);
    QVERIFY(list);
    bool rowSeen = false;
    // Looks through all the children, so the check does not depend on where the row stands among
    // them.
    for (int i = 0; i < list->childCount(); ++i) {
        rowSeen = rowSeen || list->child(i)->text(QAccessible::Name) == QString("新規(1)");
    }
    QVERIFY(rowSeen);
    // The text of each document is named by its caption and says what it is.
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(f.editor());
    QCOMPARE(text->text(QAccessible::Name), QString("新規(1)"));
    QVERIFY(text->text(QAccessible::Description).contains("F6"));
    f.choose("NewPages");
    // f.editor() is now the new document's control, so its name must come from that document's
    // caption; renaming has to carry over to it as well.
    QCOMPARE(name(f.editor()), QString("新規(2)"));
    f.m().renameDocument(f.active(), "letter.txt");
    QCOMPARE(name(f.editor()), QString("letter.txt"));
    // The about box's picture and its text have names.
    Version box;
    QVERIFY(!name(box.findChild<QLabel*>("Image1")).isEmpty());
    QVERIFY(!name(box.findChild<QPlainTextEdit*>("Text1")).isEmpty());
}

void TestMain::qtTextsAreJapanese() {
    // The translation has to be installed before the boxes are built, since they fetch their texts
    // while they are being set up.
    QVERIFY(installJapaneseQtTexts());
    // A 確認 box as the close question shows it.
    QMessageBox box;
    box.setWindowTitle("確認");
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains("はい"),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY(box.button(QMessageBox::No)->text().contains("いいえ"));
    QMessageBox other;
    other.setStandardButtons(QMessageBox::Cancel);
    QVERIFY(other.button(QMessageBox::Cancel)->text().contains("キャンセル"));
    QFileDialog dialog;
    // A native dialog has no Qt widgets to inspect; only Qt's own one contains the label looked up
    // below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    QVERIFY(lookIn);
    QVERIFY2(!lookIn->text().contains("Look in"), qPrintable(lookIn->text()));
}

void TestMain::f6MovesBetweenTheTextAndThePanels() {
    MainFixture f;
    // Without an active window QApplication::focusWidget() is null, and press() would have no
    // widget to send its keys to.
    f.m().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.m()));
    const auto press = [](QKeyCombination key) {
        // Keys go to whatever has the focus at that moment, so each press starts from where the
        // one before it ended.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    };
    RichTextControl* text = f.editor();
    text->setFocus();
    // Tab types a tab; with no panel shown, F6 stays in the text.
    press(Qt::Key_Tab);
    QCOMPARE(text->Text(), QString("\t"));
    press(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), text);
    f.choose("ListView");
    f.choose("Sien");
    QVERIFY(f.m().Picture2->isVisible() && f.m().Picture3->isVisible());
    f.choose("NewPages");
    RichTextControl* second = f.editor();
    second->setFocus();
    // Forward: the text, the document list, the input support panel, and round again.
    press(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), f.m().DocumentList);
    QCOMPARE(f.active()->TextErea, second);  // reaching the list switches nothing
    press(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), f.m().NList);  // no snippets listed yet
    press(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), second);
    // Back the other way.
    press(Qt::SHIFT | Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), f.m().NList);
    press(Qt::SHIFT | Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), f.m().DocumentList);
    press(Qt::SHIFT | Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), second);
    // Ctrl+Tab still goes to the other document.
    press(Qt::CTRL | Qt::Key_Tab);
    QCOMPARE(f.active()->TextErea, text);
    // None of the F6 and Ctrl+Tab presses may leave a character in the text.
    QCOMPARE(second->Text(), QString());
}

void TestMain::narrowWindows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sidePanels");  // the document list and the input support shown
    QTest::newRow("a 1024 px screen") << 1000 << false;
    QTest::newRow("400 px") << 400 << false;
    QTest::newRow("600 px, both side panels") << 600 << true;
}

void TestMain::narrowWindows() {
    QFETCH(int, width);
    QFETCH(bool, sidePanels);
    MainFixture f;
    // The size the window opens at is its design's.
    QCOMPARE(f.m().size(), QSize(twips::toPixels(8835, &f.m()), twips::toPixels(4995, &f.m())));
    // With both side panels open their least widths count towards the window's, which is the
    // harder case for the 600 pixels of the last row.
    if (sidePanels) {
        f.choose("ListView");
        f.choose("Sien");
    }
    f.m().resize(width, 500);
    QApplication::processEvents();
    QCOMPARE(f.m().width(), width);
    // A window cannot be laid out properly below its minimum size hint, so a single wide child,
    // such as the toolbar or the status bar, could spoil this for the whole window.
    QVERIFY(f.m().minimumSizeHint().width() <= width);
    // The panels keep their widths from the left while they fit, and are cut off from the
    // right: panel 5 first, then 4, and so on; the bar is never wider than the window.
    StatusPanels* bar = f.m().Bar1;
    QVERIFY(bar->width() <= width);
    // The panels are measured against the row that holds them, which can be narrower than the bar.
    const int room = bar->label(1)->parentWidget()->width();
    const double dpi = f.m().logicalDpiX();
    // (Panel 4, the clock, may be wider than its design in this locale.)
    const int widths[] = {2055, 1095, 1935};
    // x is where the next panel starts. At 96 dpi the full widths are 137, 73 and 129 pixels with
    // gaps of 2, so the panels start at 0, 139 and 214, and panel 4 at 345.
    int x = 0;
    for (int number = 1; number <= 3; ++number) {
        const QRect panel = bar->label(number)->geometry();
        const int full = qRound(widths[number - 1] * dpi / 1440.0);
        QCOMPARE(panel.x(), x);
        // A panel shows what is left of the row, at least 0 and at most its full width. x moves on
        // by the full width even when the panel is cut, so the starting points do not depend on
        // the window.
        QCOMPARE(panel.width(), std::clamp(room - x, 0, full));
        x += full + 2;
    }
    QCOMPARE(bar->label(4)->x(), x);
    for (int number = 4; number <= 5; ++number) {
        const QRect panel = bar->label(number)->geometry();
        QVERIFY(panel.width() == 0 || panel.x() + panel.width() <= room);
    }
    // At 400 pixels the first three panels leave so little room that panel 4 uses it up and
    // nothing remains for panel 5.
    if (width == 400) {
        QCOMPARE(bar->label(5)->width(), 0);
    }
}

void TestMain::clockShowsWholeInEveryLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("English (US)") << QLocale(QLocale::English, QLocale::UnitedStates);
}

void TestMain::clockShowsWholeInEveryLocale() {
    QFETCH(QLocale, locale);
    // Set before the window is built, so that panel 4 is sized and written with this locale. The
    // inner block then destroys the window before the default is put back.
    QLocale::setDefault(locale);
    {
        MainFixture f;
        f.clock.time = QDateTime(QDate(2026, 9, 28), QTime(23, 58, 58));
        const QString expected =
            locale.toString(QDate(2026, 9, 28), QLocale::ShortFormat) + " 23:58:58";
        QTRY_COMPARE_WITH_TIMEOUT(f.panel(4), expected, 1000);
        // The text is measured with the label's own font against the contents rectangle, which
        // leaves out the frame; a date cut off at the edge would still have passed the comparison
        // of the text above.
        QLabel* clock = f.m().Bar1->label(4);
        QVERIFY2(
            clock->contentsRect().width() >= clock->fontMetrics().horizontalAdvance(expected),
            qPrintable(
                QStringLiteral("%1 px for %2").arg(clock->contentsRect().width()).arg(expected)));
        // The other panels keep their widths.
        QCOMPARE(f.m().Bar1->label(1)->width(), qRound(2055 * f.m().logicalDpiX() / 1440.0));
    }
    QLocale::setDefault(QLocale::system());
}

void TestMain::toolbarPicturesNeedNoFont() {
    // The pictures look the same whatever face the locale's fonts give "serif" and "sans-serif"
    // (under ja_JP a Japanese one): they are drawn, not written.
    const auto render = [](const QString& path) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QIcon(path).paint(&painter, image.rect());
        return image;
    };
    const QStringList pictures = QDir(":/icons").entryList({"*.svg"});
    // An empty resource folder would make the loops below pass without comparing anything, so two
    // known pictures are asked for first.
    QVERIFY(pictures.contains("bold.svg") && pictures.contains("font.svg"));
    QList<QImage> before;
    for (const QString& name : pictures) {
        before << render(":/icons/" + name);
    }
    // From here on both generic families lead to another face. A picture with real text in it
    // would now come out differently from its first rendering.
    for (const char* family : {"serif", "sans-serif"}) {
        QFont::insertSubstitution(family, "IPAGothic");
    }
    // Without this the second rendering could be served from pixmaps cached during the first, and
    // the images would match whatever the fonts.
    QPixmapCache::clear();
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        QVERIFY2(render(":/icons/" + pictures[i]) == before[i], qPrintable(pictures[i]));
    }
    for (const char* family : {"serif", "sans-serif"}) {
        QFont::removeSubstitutions(family);
    }
}

// Two classes here have Q_OBJECT, UrlCatcher and TestMain, and the moc file included below serves
// both.
ZEPHALT_TEST_MAIN(TestMain)
#include "tst_main.moc"
