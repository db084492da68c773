/*
 * Fetches the source of a web page into the active document from a small tool window. The button
 * and Enter in the address field both lead to Fetch, which checks the address and the document,
 * asks before unsaved changes are lost, and then waits for the client's reply. The outcome is
 * reported in the workspace's panel 5, which also tells when the form is shown or hidden.
 */
#include "web/GetSouceForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "document/Messages.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "platform/Twips.h"
#include "web/Nvc.h"

namespace {
const QString kCaption = QStringLiteral(" ソース取得");
const QString kAddress = QStringLiteral("アドレス：");
// Both the field's first content and what Fetch compares with to see that nothing was typed, so
// the two must stay the same string.
const QString kStart = QStringLiteral("http://");
const QString kFetchButton = QStringLiteral("取得");
const QString kShown = QStringLiteral("ソース取得フォームを表示しました。");
const QString kHidden = QStringLiteral("ソース取得フォームを非表示にしました。");
const QString kQuestion = QStringLiteral("変更を保存しなくて宜しいでしょうか?");
const QString kConfirmTitle = QStringLiteral("確認");
const QString kPleaseSave = QStringLiteral("ドキュメントを保存して下さい。");
const QString kFetched = QStringLiteral("ソースを取得します。");
const QString kFailed = QStringLiteral("ソースを取得できませんでした。");
const QString kFailedBox = QStringLiteral("ページのソースを取得できませんでした。\n%1\n%2");
const QString kWarningTitle = QStringLiteral("警告");
}  // namespace

// Workspace and client are kept as references, so both must outlive the form.
GetSouceForm::GetSouceForm(Workspace& workspace, QWidget* owner, HttpClient& client)
    : ToolWindow(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      workspace_(workspace),
      client_(client) {
    setObjectName(QStringLiteral("GetSouceForm"));
    setWindowTitle(kCaption);
    setFixedSize(twips::toPixels(5820, this), twips::toPixels(510, this));
    Label1 = new QLabel(kAddress, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::toRect(this, 120, 120, 735, 255));
    Surl = new QLineEdit(kStart, this);
    Surl->setObjectName(QStringLiteral("Surl"));
    Surl->setGeometry(twips::toRect(this, 840, 120, 3975, 270));
    Label1->setBuddy(Surl);
    Surl->setAccessibleName(kAddress);
    // A font wider than the design's: the label as wide as its text, the field after it.
    if (const int needed = Label1->sizeHint().width(); needed > Label1->width()) {
        // The field gives up the width the label gains: its right edge stays put, so it never runs
        // into the button at 4920 twips.
        const QRect field = Surl->geometry();
        Label1->resize(needed, Label1->height());
        Surl->setGeometry(
            QRect(QPoint(Label1->geometry().right() + 1, field.top()), field.bottomRight()));
    }
    GetS = new QPushButton(kFetchButton, this);
    GetS->setObjectName(QStringLiteral("GetS"));
    GetS->setGeometry(twips::toRect(this, 4920, 120, 855, 255));
    // An auto-default button in a dialog is pressed by Enter too, which would run Fetch a second
    // time beside returnPressed.
    GetS->setAutoDefault(false);
    connect(GetS, &QPushButton::clicked, this, &GetSouceForm::Fetch);
    // Enter in the address fetches, as in a browser's address field.
    connect(Surl, &QLineEdit::returnPressed, this, &GetSouceForm::Fetch);
}

// Sets only the shown message; the hidden one comes from closing().
void GetSouceForm::Toggle(Workspace& workspace, QWidget* owner, HttpClient& client) {
    if (toggleToolWindow<GetSouceForm>(
            owner, [&] { (new GetSouceForm(workspace, owner, client))->show(); })) {
        workspace.setPanel(5, kShown);
    }
}

void GetSouceForm::Fetch() {
    const QString address = Surl->text();
    TextForm* form = workspace_.activeDocument();
    // Nothing typed, or no document to put the page into.
    if (address == kStart || address.isEmpty() || !form) {
        workspace_.prompter().beep();
        return;
    }
    if (!activeDocumentWhole(workspace_)) {
        return;
    }
    // The text of panel 2 decides whether there are changes to lose: anything but the exact
    // unchanged wording brings up the question, and any answer but Yes stops before the network is
    // touched.
    if (workspace_.panel(2) != document_texts::kPanelChangedPrefix + document_texts::kUnchanged &&
        workspace_.prompter().message(this, kQuestion, kConfirmTitle, Prompter::Icon::Question,
                                      Prompter::Buttons::YesNoKeep) != Prompter::Answer::Yes) {
        workspace_.prompter().beep();
        workspace_.setPanel(5, kPleaseSave);
        return;
    }
    // The cap is 16 << 20, or 16777216 bytes; Nvc fails a longer page rather than cutting it
    // short.
    const HttpClient::Reply reply = client_.OpenURL(address, Nvc::kPageCap);
    // The wait let events run: the document may have gone or changed places.
    form = workspace_.activeDocument();
    if (!reply.ok || !form) {
        // A failed fetch leaves the document as it was, and says why.
        workspace_.prompter().beep();
        workspace_.setPanel(5, kFailed);
        // Both values go in with one arg() call: chained calls would take a "%2" inside a
        // percent-encoded address for the reason's place.
        workspace_.prompter().message(this, kFailedBox.arg(address.trimmed(), reply.reason),
                                      kWarningTitle, Prompter::Icon::Exclamation,
                                      Prompter::Buttons::Ok);
        return;
    }
    form->TextErea->SetText(reply.text);
    workspace_.setPanel(5, kFetched);
}

// Replaces whatever panel 5 held, including the result of the last fetch.
void GetSouceForm::closing() {
    workspace_.setPanel(5, kHidden);
}
