/*
 * Holds what the find and replace windows share: the search field, the option boxes, the cancel
 * button and the find itself. A find takes the control from controlToSearch() to find(), which
 * compiles the expression or picks the folded text, searches from the selection, keeps the place
 * in FoundPos and, on success, selects the match and marks the occurrences. CompareMode,
 * Expression, FoundPos and SearchStart last between calls until closing() resets them. A change of
 * the search text or of an option drops the marks, since they belong to the old search.
 */
#include "search/SearchWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "platform/Twips.h"
#include "search/Search.h"

namespace {
const QString kFindLabel = QStringLiteral("検索する文字列:");
const QString kCaseLabel = QStringLiteral("大文字小文字を区別する");
const QString kCancel = QStringLiteral("キャンセル");
const QString kNotFound = QStringLiteral("文字列:\"%1\"は見つかりませんでした。");
const QString kNotFoundTitle = QStringLiteral("検索エラー");
const QString kExpressionLabel = QStringLiteral("正規表現");
const QString kBadExpression = QStringLiteral("正規表現に誤りがあります。\n%1");
}  // namespace

SearchWindow::SearchWindow(Workspace& workspace, QWidget* owner, const Texts& texts, int widthTwips,
                           int heightTwips)
    : ToolWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      workspace_(workspace),
      texts_(texts) {
    setWindowTitle(texts.caption);
    // At 96 dots per inch and a 9 point font, 5115 by 1500 twips make 341 by 100 pixels.
    setFixedSize(twips::toPixels(widthTwips, this), twips::toPixels(heightTwips, this));
    QLabel* findLabel = addLabel("Label1(0)", kFindLabel, twipsRect(0, 120, 1575, 255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // A screen reader names the field by its label.
    findLabel->setBuddy(Text1);
    Text1->setAccessibleName(kFindLabel);
    Text1->setGeometry(twipsRect(1320, 120, 2535, 270));
    Check1 = new QCheckBox(kCaseLabel, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Toggled, not clicked: a screen reader's toggle changes the box without a click.
    connect(Check1, &QCheckBox::toggled, this, [this](bool checked) {
        CompareMode = checked ? search::Exact : search::IgnoreCase;
        dropMarks();
    });
    Check2 = new QCheckBox(kExpressionLabel, this);
    Check2->setObjectName(QStringLiteral("Check2"));
    connect(Check2, &QCheckBox::toggled, this, [this](bool checked) {
        Expression = checked;
        dropMarks();
    });
    connect(Text1, &QLineEdit::textChanged, this, &SearchWindow::dropMarks);
}

QRect SearchWindow::twipsRect(int x, int y, int width, int height) const {
    return twips::toRect(this, x, y, width, height);
}

QLabel* SearchWindow::addLabel(const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton* SearchWindow::addButton(const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // In a QDialog an auto-default button becomes the default while it has the focus; with this
    // off, the button named by setDefault stays the default.
    button->setAutoDefault(false);
    return button;
}

void SearchWindow::addCancel(QRect geometry) {
    Cansels = addButton("Cansels", kCancel, geometry);
    connect(Cansels, &QPushButton::clicked, this, [this] {
        // Clearing a filled field emits textChanged, so the marks go and the buttons follow before
        // the window closes.
        Text1->clear();
        close();
    });
}

// Gives null after a beep when the field is empty or no document is active; the caller then just
// returns.
RichTextControl* SearchWindow::controlToSearch() {
    if (Text1->text().isEmpty()) {
        workspace_.prompter().beep();
        return nullptr;
    }
    return activeControl();
}

RichTextControl* SearchWindow::activeControl() {
    TextForm* form = workspace_.activeDocument();
    if (!form) {
        workspace_.prompter().beep();
        return nullptr;
    }
    return form->TextErea;
}

SearchWindow::Haystack SearchWindow::haystack(RichTextControl& control, const QString& what) const {
    if (CompareMode == search::IgnoreCase) {
        // Folded once in the background; until it is, the text itself, with case ignored.
        const QString* folded = control.ReadyFoldedText();
        const QString foldedWhat = what.toCaseFolded();
        // find() selects as many characters as what has, so a string that folding makes longer or
        // shorter is searched unfolded, with case ignored.
        if (folded && !folded->isNull() && foldedWhat.size() == what.size()) {
            return {*folded, foldedWhat, search::Exact};
        }
    }
    return {control.CachedText(), what, CompareMode};
}

// No expression but ok means a plain search. Not ok means that the user has seen the message and
// the caller must stop.
SearchWindow::Pattern SearchWindow::patternOf(const QString& what) {
    if (!Expression) {
        return {};
    }
    QRegularExpression expression = search::expression(what, CompareMode);
    if (!expression.isValid()) {
        workspace_.prompter().message(this, kBadExpression.arg(search::expressionError(expression)),
                                      kNotFoundTitle, Prompter::Icon::Exclamation,
                                      Prompter::Buttons::Ok);
        return {false, std::nullopt};
    }
    return {true, expression};
}

SearchWindow::Found SearchWindow::findDownward(RichTextControl& control, const QString& what) {
    return find(control, what, true);
}

SearchWindow::Found SearchWindow::findUpward(RichTextControl& control, const QString& what) {
    return find(control, what, false);
}

SearchWindow::Found SearchWindow::find(RichTextControl& control, const QString& what, bool down) {
    const int start = control.SelStart();
    const int length = control.SelLength();
    // Counted from 1: with 3 characters selected from 4, down begins at 8, just behind them, and
    // up must end by 6, which leaves out the selected match.
    SearchStart = down ? start + length + 1 : start + length - 1;
    const Pattern pattern = patternOf(what);
    if (!pattern.ok) {
        return Found::BadExpression;
    }
    // The plain searches give only a start, so the length is set beforehand; an expression sets
    // both.
    search::Match match{0, int(what.size())};
    if (pattern.expression) {
        const QString& text = control.CachedText();
        match = down ? search::findDown(text, *pattern.expression, SearchStart)
                     : search::findUp(text, *pattern.expression, start, length);
    } else {
        const Haystack h = haystack(control, what);
        match.start = down ? search::findDown(h.text, h.what, SearchStart, h.mode)
                           : search::findUp(h.text, h.what, start, length, h.mode);
    }
    // Stored on failure too: the 0 tells Replace() that there is no match whose groups it could
    // use.
    FoundPos = match.start;
    if (FoundPos == 0) {
        return Found::No;
    }
    selectMatch(control, match.length);
    markOccurrences(control, what, pattern);
    return Found::Yes;
}

void SearchWindow::markOccurrences(RichTextControl& control, const QString& what,
                                   const Pattern& pattern) {
    // marked_ remembers one control only, so the marks of the one before must go now or could not
    // be dropped later.
    if (marked_ && marked_ != &control) {
        marked_->SetMarks({});
    }
    marked_ = &control;
    const int mode = CompareMode;
    // The function holds its own copies of the string, the expression and the mode, so it can be
    // called after find() has returned, and a later change of CompareMode does not reach it.
    control.SetMarks(
        [what, expression = pattern.expression, mode](QStringView text, int from, int to) {
            constexpr int kMost = 10000;
            // The limit holds for one range from..to, so a short search string cannot give endless
            // marks.
            return search::occurrences(text, what, expression ? &*expression : nullptr, mode, from,
                                       to, kMost);
        });
}

void SearchWindow::dropMarks() {
    if (marked_) {
        marked_->SetMarks({});
    }
    marked_ = nullptr;
}

// Needs FoundPos above 0, which find() has checked.
void SearchWindow::selectMatch(RichTextControl& control, int length) {
    control.SetSelStart(FoundPos - 1);
    control.SetSelLength(length);
}

void SearchWindow::showNotFound(const QString& what) {
    workspace_.prompter().message(this, kNotFound.arg(what), kNotFoundTitle, Prompter::Icon::None,
                                  Prompter::Buttons::Ok);
}

void SearchWindow::showAndReport() {
    // At once, whatever the document's size: its text is made ready by the first search.
    show();
    Text1->setFocus();
    workspace_.setPanel(5, texts_.shown);
}

// Returns to what two unchecked boxes stand for, case ignored and no expression, and forgets the
// last match.
void SearchWindow::closing() {
    dropMarks();
    CompareMode = search::IgnoreCase;
    Expression = false;
    FoundPos = 0;
    SearchStart = 0;
    workspace_.setPanel(5, texts_.hidden);
}
