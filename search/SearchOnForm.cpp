#include "search/SearchOnForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "document/RichTextControl.h"
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "search/Search.h"

namespace {
const QString kCaption = QStringLiteral(" 置 換");
const QString kShown = QStringLiteral("置換フォームを表示しました。");
const QString kHidden = QStringLiteral("置換フォームを非表示にしました。");
const QString kReplaceLabel = QStringLiteral("置換後の文字列:");
const QString kFindNext = QStringLiteral("次を検索");
const QString kReplace = QStringLiteral("置換");
const QString kReplaceAll = QStringLiteral("全て置換");
const QString kAllReplaced = QStringLiteral("全て置換しました。");
const QString kDoneTitle = QStringLiteral("完了");
const QString kNothingToReplace = QStringLiteral("文字列:%1は見つかりませんでした。");
const QString kReplaceErrorTitle = QStringLiteral("置換エラー");
}  // namespace

SearchOnForm::SearchOnForm(Workspace& workspace, QWidget* owner)
    : SearchWindow(workspace, owner, {kCaption, kShown, kHidden}, 5130, 1170) {
    setObjectName(QStringLiteral("SearchOnForm"));
    QLabel* replaceLabel = addLabel("Label1(1)", kReplaceLabel, twipsRect(0, 480, 1575, 255));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    replaceLabel->setBuddy(Text2);
    Text2->setAccessibleName(kReplaceLabel);
    Text2->setGeometry(twipsRect(1320, 480, 2535, 270));
    Kenst = addButton("Kenst", kFindNext, twipsRect(3960, 120, 1095, 255));
    Kenst->setDefault(true);
    Okika = addButton("Okika", kReplace, twipsRect(3960, 480, 1095, 255));
    Allh = addButton("Allh", kReplaceAll, twipsRect(2760, 840, 1095, 255));
    addCancel(twipsRect(3960, 840, 1095, 255));
    Check1->setGeometry(twipsRect(120, 840, 2535, 180));
    // Tab in the order the controls are seen: the two fields, the option below them, the
    // buttons from the top.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{Text1, Text2},
                            {Text2, Check1},
                            {Check1, Kenst},
                            {Kenst, Okika},
                            {Okika, Allh},
                            {Allh, Cansels}}) {
        setTabOrder(from, to);
    }
    for (QPushButton* b : {Kenst, Okika, Allh}) {
        b->setEnabled(false);
    }
    const auto follow = [this] {
        const bool both = !Text1->text().isEmpty() && !Text2->text().isEmpty();
        Kenst->setEnabled(both);
        Allh->setEnabled(both);
    };
    connect(Text1, &QLineEdit::textChanged, this, follow);
    connect(Text2, &QLineEdit::textChanged, this, follow);
    connect(Kenst, &QPushButton::clicked, this, &SearchOnForm::FindNext);
    connect(Okika, &QPushButton::clicked, this, &SearchOnForm::Replace);
    connect(Allh, &QPushButton::clicked, this, &SearchOnForm::ReplaceAll);
}

void SearchOnForm::FindNext() {
    RichTextControl* control = controlToSearch();
    if (!control) {
        return;
    }
    const QString what = Text1->text();
    if (findDownward(*control, what)) {
        Okika->setEnabled(true);
    } else {
        showNotFound(what);
    }
}

void SearchOnForm::Replace() {
    RichTextControl* control = activeControl();
    if (!control || !activeDocumentWhole(workspace_)) {
        return;
    }
    const QString with = Text2->text();
    // After a failed find the last match is gone: the inserted text is selected where it landed.
    const int landed = control->SelStart();
    control->SetSelText(with);
    control->SetSelStart(FoundPos > 0 ? FoundPos - 1 : landed);
    control->SetSelLength(static_cast<int>(with.size()));
    Okika->setEnabled(false);
}

void SearchOnForm::ReplaceAll() {
    const QString what = Text1->text();
    const QString with = Text2->text();
    RichTextControl* control = activeControl();
    if (!control || what.isEmpty() || !activeDocumentWhole(workspace_)) {
        return;
    }
    const QString& text = control->CachedText();
    SearchStart = control->SelStart() + control->SelLength() + 1;
    FoundPos = search::findDown(text, what, SearchStart, CompareMode);
    if (FoundPos == 0) {
        workspace_.prompter().message(this, kNothingToReplace.arg(what), kReplaceErrorTitle,
                                      Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    QList<int> starts;
    const QString replaced = search::replaceAll(text, what, with, CompareMode, &starts);
    const bool breaks = what.contains(u'\r') || what.contains(u'\n') || with.contains(u'\r') ||
                        with.contains(u'\n');
    if (breaks) {
        control->SetText(replaced);
    } else {
        for (int& start : starts) {
            --start;  // 0-based
        }
        control->ReplaceRanges(starts, static_cast<int>(what.size()), with);
    }
    workspace_.prompter().message(this, kAllReplaced, kDoneTitle, Prompter::Icon::None,
                                  Prompter::Buttons::Ok);
}
