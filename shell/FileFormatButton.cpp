/*
 * Shows the active document's save format on a status bar button and lets the user change it from
 * the button's menu. The constructor builds the menu once, in three groups whose actions carry an
 * index or a codec name; each opening runs check(), which sets ticks and enabled states from the
 * document's TextFile. A choice changes that TextFile, reports in panel 5 and calls refresh(), so
 * that the button's text follows. The button stores nothing about the format itself.
 */
#include "shell/FileFormatButton.h"

#include <QActionGroup>
#include <QMenu>
#include <QShortcut>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "files/FileControl.h"
#include "files/FileType.h"

namespace {
struct Ending {
    const char* name;   // in the menu
    const char* shown;  // on the button
    encoding::LineEnding ending;
};
// The position in this table is also the position of the action in endings_ and the index handed
// to chooseEnding(), so the constructor, check() and chooseEnding() all depend on its order.
constexpr Ending kEndings[] = {
    {"CRLF (Windows)", "CRLF", encoding::LineEnding::CRLF},
    {"LF (Linux, macOS)", "LF", encoding::LineEnding::LF},
    {"CR (古い Mac)", "CR", encoding::LineEnding::CR},
};
const QString kOwnEndings = QStringLiteral("行ごとに読んだまま");
const QString kMixed = QStringLiteral("改行混在");
const QString kName = QStringLiteral("エンコーディングと改行コード");
const QString kEncodingChosen = QStringLiteral("保存するエンコーディングを %1 にしました。");
const QString kEndingChosen = QStringLiteral("保存する改行コードを %1 にしました。");

// Judged from the document's title alone, not from its content.
bool writesRichText(const TextForm& form) {
    return FileType::writesRichText(FileType::FileTypePart(form.Dialog.FileTitle));
}
}  // namespace

FileFormatButton::FileFormatButton(Workspace& workspace, QWidget* parent)
    : QToolButton(parent),
      workspace_(workspace),
      menu_(new QMenu(this)),
      encodings_(new QActionGroup(this)),
      endings_(new QActionGroup(this)) {
    setObjectName(QStringLiteral("FileFormat"));
    setAccessibleName(kName);
    setToolTip(kName + QStringLiteral(" (Ctrl+Shift+E)"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    menu_->setObjectName(QStringLiteral("FileFormatMenu"));
    menu_->setTitle(kName);
    menu_->addSection(QStringLiteral("保存するエンコーディング"));
    const QList<FileControl::SaveEncoding>& encodings = FileControl::SaveEncodings();
    for (int i = 0; i < int(encodings.size()); ++i) {
        QAction* action = menu_->addAction(encodings[i].name);
        action->setCheckable(true);
        encodings_->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { chooseEncoding(i); });
    }
    menu_->addSection(QStringLiteral("改行コード"));
    // Runs one step past the table: with three rows, i = 3 adds the entry for each line's own
    // ending, which is therefore the last action of the group.
    for (int i = 0; i <= int(std::size(kEndings)); ++i) {
        const QString name =
            i < int(std::size(kEndings)) ? QString::fromUtf8(kEndings[i].name) : kOwnEndings;
        QAction* action = menu_->addAction(name);
        action->setCheckable(true);
        endings_->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { chooseEnding(i); });
    }
    menu_->addSection(QStringLiteral("このエンコーディングで読み込み直す"));
    for (const QString& codec : FileControl::ReadableEncodings()) {
        QAction* action = menu_->addAction(codec);
        action->setObjectName(QStringLiteral("Reopen:") + codec);
        reopen_ << action;
        connect(action, &QAction::triggered, this, [this, codec] {
            FileControl::ReopenIn(workspace_, codec.toLatin1());
            refresh();
        });
    }
    connect(menu_, &QMenu::aboutToShow, this, &FileFormatButton::check);
    setMenu(menu_);
    // Owned by the parent where there is one, so a disabled button does not switch the key off by
    // itself. That is why the handler asks isEnabled(): with no document, or a rich text one, the
    // key opens nothing.
    auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")), parent ? parent : this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        if (isEnabled()) {
            showMenu();
        }
    });
    refresh();
}

// A codec and byte order mark that match no entry of SaveEncodings() together are shown by the
// codec's own name, and a line ending outside kEndings as U+2029. A file that keeps its own
// endings shows 改行混在 even when its lineEnding is, say, LF.
QString FileFormatButton::textOf(const TextForm& form) {
    if (writesRichText(form)) {
        return QStringLiteral("RTF");
    }
    const TextFile& file = form.TextErea->File();
    const encoding::TextFormat& format = file.PlainFormat;
    QString encoding = QString::fromLatin1(format.codec);
    for (const FileControl::SaveEncoding& e : FileControl::SaveEncodings()) {
        if (format.codec == e.codec && format.bom == e.bom) {
            encoding = e.shown;
        }
    }
    QString ending = QStringLiteral("U+2029");
    for (const Ending& e : kEndings) {
        if (format.lineEnding == e.ending) {
            ending = QString::fromLatin1(e.shown);
        }
    }
    return encoding + QStringLiteral(" · ") + (file.KeepsOwnEndings() ? kMixed : ending);
}

void FileFormatButton::refresh() {
    const TextForm* form = workspace_.activeDocument();
    setText(form ? textOf(*form) : QString());
    setEnabled(form && !writesRichText(*form));
}

void FileFormatButton::check() {
    const TextForm* form = workspace_.activeDocument();
    if (!form) {
        return;
    }
    const TextFile& file = form->TextErea->File();
    const QList<QAction*> encodings = encodings_->actions();
    // The actions were added in the order of SaveEncodings(), so the same index fits both lists.
    for (int i = 0; i < int(encodings.size()); ++i) {
        const FileControl::SaveEncoding& e = FileControl::SaveEncodings()[i];
        encodings[i]->setChecked(file.PlainFormat.codec == e.codec &&
                                 file.PlainFormat.bom == e.bom);
    }
    // Reading again needs a file name; a document without one has nothing to read from.
    for (QAction* action : reopen_) {
        action->setEnabled(!form->Dialog.FileName.isEmpty());
    }
    const QList<QAction*> endings = endings_->actions();
    // Each line's own ending, as it was read, cannot be had back once it is changed.
    endings.last()->setEnabled(file.KeepsOwnEndings());
    // At most one entry is ticked: a fixed one only while the file does not keep its own endings,
    // the last only while it does. A plain LF file ticks i = 1.
    for (int i = 0; i < int(endings.size()); ++i) {
        endings[i]->setChecked(i < int(std::size(kEndings))
                                   ? !file.KeepsOwnEndings() &&
                                         file.PlainFormat.lineEnding == kEndings[i].ending
                                   : file.KeepsOwnEndings());
    }
}

void FileFormatButton::chooseEncoding(int index) {
    if (TextForm* form = workspace_.activeDocument()) {
        const FileControl::SaveEncoding& e = FileControl::SaveEncodings()[index];
        form->TextErea->File().ChangeEncoding(e.codec, e.bom);
        workspace_.setPanel(5, kEncodingChosen.arg(e.name));
        refresh();
    }
}

// The last entry, index 3, changes nothing: it can be chosen only while the file keeps its own
// endings, which is the state it stands for.
void FileFormatButton::chooseEnding(int index) {
    TextForm* form = workspace_.activeDocument();
    if (!form || index >= int(std::size(kEndings))) {
        return;
    }
    form->TextErea->File().ChangeLineEnding(kEndings[index].ending);
    workspace_.setPanel(5, kEndingChosen.arg(QString::fromLatin1(kEndings[index].shown)));
    refresh();
}
