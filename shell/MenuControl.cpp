/*
 * Carries out the main window's view and help commands on the Main passed in, keeping no state of
 * its own between calls. The check marks held by Main are the state: the view commands flip or set
 * them, then bring the panels into line and report in panel 5. The list and tab commands hand over
 * to NoChangeView when switched off, so one of the three modes stays checked. The version check
 * writes its report into the active document, replacing the text there.
 */
#include "shell/MenuControl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "document/ConfirmDiscard.h"
#include "document/Messages.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/WholeDocument.h"
#include "files/FileControl.h"
#include "platform/DataFiles.h"
#include "platform/Prompter.h"
#include "shell/DocumentRegistry.h"
#include "shell/Main.h"
#include "shell/StatusPanels.h"
#include "shell/Version.h"
#include "web/Nvc.h"

namespace {
const QString kBarShown = QStringLiteral("ステータスバーを表示しました。");
const QString kBarHidden = QStringLiteral("ステータスバーを非表示にしました。");
const QString kModeNone = QStringLiteral("切り替え方式をなしにしました。");
const QString kModeList = QStringLiteral("切り替え方式をリストにしました。");
const QString kModeTab = QStringLiteral("切り替え方式をタブにしました。");
const QString kReadmeName = QStringLiteral("Readme.txt");
const QString kReadmeMissing = QStringLiteral("Readme.txt を開けませんでした。");
const QString kWarningTitle = QStringLiteral("警告");

// These are command names: bindCommands binds the three modes under the same strings, so a change
// here must be made there too.
const QString kNone = QStringLiteral("NoChangeView");
const QString kList = QStringLiteral("ListView");
const QString kTab = QStringLiteral("TabView");

bool flip(Main& main, const QString& name) {
    const bool on = !main.isCommandChecked(name);
    main.setCommandChecked(name, on);
    return on;
}
const QString kCrLf = QStringLiteral("\r\n");
const QString kChecking = QStringLiteral("最新バージョンの確認を行います。");
const QString kInUse = QStringLiteral("使用中:");
const QString kNewest = QStringLiteral("最新版:");
const QString kNewestUnavailable = QStringLiteral("最新版:取得不可");
const QString kLinkBroken = QStringLiteral("リンクが切れています");
const QString kUnavailable = QStringLiteral("最新のバージョンが取得できませんでした。");
const QString kUpToDate = QStringLiteral("現在ご使用のバージョンは最新です。");
const QString kNewerExists = QStringLiteral(
    "現在ご使用のバージョンより最新版があります。\r\nホームページよりダウンロードしてください。");
}  // namespace

namespace MenuControl {

void StatesBarVisble(Main& main) {
    const bool shown = flip(main, QStringLiteral("StatesBarVisble"));
    // The window's layout keeps the bar at the bottom edge, right below the tab panel.
    main.Bar1->setVisible(shown);
    main.setPanel(5, shown ? kBarShown : kBarHidden);
}

// Sets its own mark instead of flipping it, so choosing it again leaves it on; clearing the other
// two keeps the modes exclusive.
void NoChangeView(Main& main) {
    main.setCommandChecked(kNone, true);
    main.Picture1->hide();
    main.Picture2->hide();
    main.setCommandChecked(kList, false);
    main.setCommandChecked(kTab, false);
    main.setPanel(5, kModeNone);
}

void ListView(Main& main) {
    // Choosing the mode already in force flips its mark to false and falls back: with ListView
    // checked, the result is NoChangeView checked and both panels hidden.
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
        path = datafiles::locate(kReadmeName);
    }
    // Tested again because the located path may not exist either; the || then skips openUrl, and
    // both failures end in the same message.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        main.prompter().message(&main, kReadmeMissing, kWarningTitle, Prompter::Icon::Exclamation,
                                Prompter::Buttons::Ok);
    }
}

void About(Main& main) {
    Version version(&main);
    main.prompter().showModal(version);
}

void VersionChecks(Main& main) {
    if (main.registry().isEmpty()) {
        FileControl::NewDocument(main);
    }
    // Both checks come before SetText, which drops the current text; a false from either returns
    // before anything is cleared or requested.
    if (!activeDocumentWhole(main) || !ConfirmDiscard(main)) {
        return;
    }
    // Looks up the active document on each call instead of keeping a pointer, and drops the text
    // when there is none.
    const auto insert = [&main](const QString& text) {
        if (TextForm* form = main.activeDocument()) {
            form->TextErea->SetSelText(text);
        }
    };
    if (TextForm* form = main.activeDocument()) {
        form->TextErea->SetText(QString());
    }
    insert(kChecking + kCrLf + kCrLf);
    insert(kInUse + Version::caption() + kCrLf);
    const HttpClient::Reply reply = main.httpClient().OpenURL(main.VerCF, Nvc::kVersionCap);
    QString verdict;
    // A failure, like the marker, is never a newer version.
    if (!reply.ok || reply.text.contains(kLinkBroken)) {
        insert(kNewestUnavailable + kCrLf + kCrLf);
        verdict = kUnavailable;
    } else {
        insert(kNewest + reply.text + kCrLf + kCrLf);
        // Equality of the whole text decides, not an ordering: a reply must be identical to
        // Version::caption() to count as up to date.
        verdict = reply.text == Version::caption() ? kUpToDate : kNewerExists;
    }
    insert(verdict);
    // Comes after the last insertion so that the finished report is marked unchanged.
    if (TextForm* form = main.activeDocument()) {
        form->TextChange = document_texts::kUnchanged;
    }
}

}  // namespace MenuControl
