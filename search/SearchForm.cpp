/*
 * Builds the find window on top of SearchWindow and runs one search for each click of Kenst.
 * SearchWindow supplies the search field and the option boxes and does the finding, selecting and
 * marking; the direction and the button are added here. Search() gets the control, goes down or up
 * by the radio button and shows a message when nothing is found.
 */
#include "search/SearchForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "document/RichTextControl.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "search/Search.h"

namespace {
const QString kCaption = QStringLiteral(" 検 索");
const QString kShown = QStringLiteral("検索フォームを表示しました。");
const QString kHidden = QStringLiteral("検索フォームを非表示にしました。");
const QString kDirection = QStringLiteral("検索する方向:");
const QString kUp = QStringLiteral("上へ");
const QString kDown = QStringLiteral("下へ");
const QString kSearch = QStringLiteral("検索");
}  // namespace

SearchForm::SearchForm(Workspace& workspace, QWidget* owner)
    : SearchWindow(workspace, owner, {kCaption, kShown, kHidden}, 5115, 1500) {
    setObjectName(QStringLiteral("SearchForm"));
    addLabel("Label1(1)", kDirection, twipsRect(120, 480, 1215, 255));
    Upward = new QRadioButton(kUp, this);
    Upward->setObjectName(QStringLiteral("Option1(0)"));
    Upward->setGeometry(twipsRect(1440, 480, 1215, 255));
    Downward = new QRadioButton(kDown, this);
    Downward->setObjectName(QStringLiteral("Option1(1)"));
    Downward->setGeometry(twipsRect(2760, 480, 1095, 255));
    Downward->setChecked(true);
    auto* direction = new QButtonGroup(this);
    direction->addButton(Upward);
    direction->addButton(Downward);
    Kenst = addButton("Kenst", kSearch, twipsRect(3960, 120, 1095, 255));
    Kenst->setEnabled(false);
    Kenst->setDefault(true);
    addCancel(twipsRect(3960, 480, 1095, 255));
    // SearchWindow's constructor has made both boxes; only their places are this window's own.
    Check1->setGeometry(twipsRect(240, 840, 2535, 255));
    Check2->setGeometry(twipsRect(240, 1140, 2535, 255));
    // Also follows the clearing done by the cancel button, so a click cannot start a search for
    // nothing.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& text) { Kenst->setEnabled(!text.isEmpty()); });
    connect(Kenst, &QPushButton::clicked, this, &SearchForm::Search);
}

void SearchForm::Search() {
    RichTextControl* control = controlToSearch();
    if (!control) {
        return;
    }
    const QString what = Text1->text();
    const Found found =
        Downward->isChecked() ? findDownward(*control, what) : findUpward(*control, what);
    // Found::BadExpression needs no message here, because patternOf has already shown one.
    if (found == Found::No) {
        showNotFound(what);
    }
}
