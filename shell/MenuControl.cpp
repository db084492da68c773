#include "shell/MenuControl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/Prompter.h"
#include "shell/Main.h"
#include "shell/StatusPanels.h"
#include "shell/Version.h"

namespace {
const QString kBarShown = QStringLiteral("ステータスバーを表示しました。");
const QString kBarHidden = QStringLiteral("ステータスバーを非表示にしました。");
const QString kModeNone = QStringLiteral("切り替え方式をなしにしました。");
const QString kModeList = QStringLiteral("切り替え方式をリストにしました。");
const QString kModeTab = QStringLiteral("切り替え方式をタブにしました。");
const QString kReadmeName = QStringLiteral("Readme.txt");
const QString kReadmeMissing = QStringLiteral("Readme.txt を開けませんでした。");
const QString kWarningTitle = QStringLiteral("警告");

const QString kNone = QStringLiteral("NoChangeView");
const QString kList = QStringLiteral("ListView");
const QString kTab = QStringLiteral("TabView");

bool flip(Main& main, const QString& name) {
    const bool on = !main.isCommandChecked(name);
    main.setCommandChecked(name, on);
    return on;
}
}  // namespace

namespace MenuControl {

void StatesBarVisble(Main& main) {
    const bool shown = flip(main, QStringLiteral("StatesBarVisble"));
    // The window's layout keeps the bar at the bottom edge, right below the tab panel.
    main.Bar1->setVisible(shown);
    main.setPanel(5, shown ? kBarShown : kBarHidden);
}

void NoChangeView(Main& main) {
    main.setCommandChecked(kNone, true);
    main.Picture1->hide();
    main.Picture2->hide();
    main.setCommandChecked(kList, false);
    main.setCommandChecked(kTab, false);
    main.setPanel(5, kModeNone);
}

void ListView(Main& main) {
    if (!flip(main, kList)) {
        NoChangeView(main);
        return;
    }
    main.Picture1->hide();
    main.Picture2->show();
    main.setCommandChecked(kNone, false);
    main.setCommandChecked(kTab, false);
    main.setPanel(5, kModeList);
}

void TabView(Main& main) {
    if (!flip(main, kTab)) {
        NoChangeView(main);
        return;
    }
    main.Picture1->show();
    main.Picture2->hide();
    main.setCommandChecked(kNone, false);
    main.setCommandChecked(kList, false);
    main.setPanel(5, kModeTab);
}

void Readme(Main& main) {
    QString path = QDir::current().absoluteFilePath(kReadmeName);
    if (!QFileInfo::exists(path)) {
        path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(kReadmeName);
    }
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        main.prompter().message(&main, kReadmeMissing, kWarningTitle, Prompter::Icon::Exclamation,
                                Prompter::Buttons::Ok);
    }
}

void About(Main& main) {
    Version version(&main);
    main.prompter().showModal(version);
}

}  // namespace MenuControl
