/*
 * Builds the replace window on top of SearchWindow; its three actions share FoundPos and the
 * control's selection. FindNext() selects the next match and turns Okika on, and Replace() puts
 * Text2 in place of the selection and turns Okika off until the next find. ReplaceAll() works on
 * the whole text in one go and leaves expressions to replaceAllMatches(). Both kinds of replacing
 * stop before any change when activeDocumentWhole() gives false.
 */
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
    : SearchWindow(workspace, owner, {kCaption, kShown, kHidden}, 5130, 1500) {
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
    Check2->setGeometry(twipsRect(120, 1140, 2535, 180));
    // Tab in the order the controls are seen: the two fields, the options below them, the
    // buttons from the top.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{Text1, Text2},
                            {Text2, Check1},
                            {Check1, Check2},
                            {Check2, Kenst},
                            {Kenst, Okika},
                            {Okika, Allh},
                            {Allh, Cansels}}) {
        setTabOrder(from, to);
    }
    for (QPushButton* b : {Kenst, Okika, Allh}) {
        b->setEnabled(false);
    }
    // Okika is left out, as it waits for a match and not for text in the fields.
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
    const Found found = findDownward(*control, what);
    if (found == Found::Yes) {
        // A failed find does not turn Okika off again but leaves FoundPos at 0, which Replace()
        // allows for.
        Okika->setEnabled(true);
    } else if (found == Found::No) {
        showNotFound(what);
    }
}

void SearchOnForm::Replace() {
    RichTextControl* control = activeControl();
    if (!control || !activeDocumentWhole(workspace_)) {
        return;
    }
    QString with = Text2->text();
    if (Expression && FoundPos > 0) {
        // The groups of the match found, which the selection still is.
        const QRegularExpression expression = search::expression(Text1->text(), CompareMode);
        // Matched again in the whole text at the found place, not in the selected text alone, so
        // that ^ and lookbehind see what stands before it. The anchor keeps the match from sliding
        // to a later place.
        const QRegularExpressionMatch match =
            expression.match(control->CachedText(), FoundPos - 1, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
        // A selection of another length is no longer this match; Text2 then goes in as typed, with
        // its $1 or \1 unexpanded.
        if (match.hasMatch() && match.capturedLength() == control->SelLength()) {
            with = search::expand(with, match);
        }
    }
    // After a failed find the last match is gone: the inserted text is selected where it landed.
    const int landed = control->SelStart();
    control->SetSelText(with);
    // With FoundPos 5 and "abc" put in, this selects 3 characters from 4. The next findDownward
    // starts at 4 + 3 + 1 = 8, behind the new text, and so does not search it again.
    control->SetSelStart(FoundPos > 0 ? FoundPos - 1 : landed);
    control->SetSelLength(static_cast<int>(with.size()));
    // The selection is now the new text, which a second click would replace once more.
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
    if (Expression) {
        replaceAllMatches(*control, what, with);
        return;
    }
    FoundPos = search::findDown(text, what, SearchStart, CompareMode);
    if (FoundPos == 0) {
        workspace_.prompter().message(this, kNothingToReplace.arg(what), kReplaceErrorTitle,
                                      Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    QList<int> starts;
    const QString replaced = search::replaceAll(text, what, with, CompareMode, &starts);
    // Single ranges are replaced only when no line break is taken out or put in; otherwise the
    // whole text is set anew.
    const bool breaks = what.contains(u'\r') || what.contains(u'\n') || with.contains(u'\r') ||
                        with.contains(u'\n');
    if (breaks) {
        control->SetText(replaced);
    } else {
        for (int& start : starts) {
            // replaceAll counted from 1: a start of 5 becomes 4.
            --start;  // 0-based
        }
        control->ReplaceRanges(starts, static_cast<int>(what.size()), with);
    }
    workspace_.prompter().message(this, kAllReplaced, kDoneTitle, Prompter::Icon::None,
                                  Prompter::Buttons::Ok);
}

// Runs only with Expression set, as ReplaceAll() sees to: otherwise patternOf gives no expression,
// and there would be nothing to dereference. When the expression is bad, patternOf has told the
// user and the text stays as it is.
void SearchOnForm::replaceAllMatches(RichTextControl& control, const QString& what,
                                     const QString& with) {
    const Pattern pattern = patternOf(what);
    if (!pattern.ok) {
        return;
    }
    const QString& text = control.CachedText();
    QList<search::Replacement> done;
    const QString replaced = search::replaceAll(text, *pattern.expression, with, &done);
    // Counted from 1 like the result of a find: a first match at 4 gives 5, no match gives 0.
    FoundPos = done.isEmpty() ? 0 : done.first().start + 1;
    if (done.isEmpty()) {
        workspace_.prompter().message(this, kNothingToReplace.arg(what), kReplaceErrorTitle,
                                      Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    const auto hasBreak = [](QStringView part) {
        return part.contains(u'\r') || part.contains(u'\n');
    };
    // Looks at what was matched and what goes in, not at the two fields: \s+ can match a "\r\n",
    // and \n in Text2 becomes one, though neither field holds a line break itself. One such
    // replacement is enough to send the whole text through SetText.
    const bool breaks = std::any_of(done.cbegin(), done.cend(), [&](const search::Replacement& r) {
        return hasBreak(r.with) || hasBreak(QStringView(text).sliced(r.start, r.length));
    });
    if (breaks) {
        control.SetText(replaced);
    } else {
        QList<RichTextControl::Replacement> ranges;
        ranges.reserve(done.size());
        for (const search::Replacement& r : done) {
            ranges.append({r.start, r.length, r.with});
        }
        control.ReplaceRanges(ranges);
    }
    workspace_.prompter().message(this, kAllReplaced, kDoneTitle, Prompter::Icon::None,
                                  Prompter::Buttons::Ok);
}
