#include "inputsupport/InputSupport.h"

#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/TextEncoding.h"
#include "platform/DataFiles.h"
#include "platform/Prompter.h"

namespace {
const QString kShown = QStringLiteral("入力支援を表示しました。");
const QString kHidden = QStringLiteral("入力支援を非表示にしました。");
const QString kCannotRead = QStringLiteral("入力支援のファイルを読み込めませんでした。\n%1\n%2");
const QString kWarningTitle = QStringLiteral("警告");
const QString kSien = QStringLiteral("Sien");
const QString kToolSien = QStringLiteral("ToolSien");
// A list whose items are activated by a double click, as on most desktops, and by Enter.
class ActivateOnDoubleClick : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};
}  // namespace

InputSupport::InputSupport(Workspace& workspace, QWidget* panel, QComboBox* languages,
                           QListWidget* snippets, QTimer* scanTimer, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      Picture3(panel),
      NList(languages),
      NCommand(snippets),
      NS(scanTimer),
      templateRoot_(defaultTemplateRoot()) {
    connect(NList, &QComboBox::activated, this, &InputSupport::LanguageChosen);
    connect(NS, &QTimer::timeout, this, &InputSupport::Tick);
    // An item is activated by a double click (never by a single one, whatever the desktop's
    // style says), by Enter, and by a screen reader.
    auto* style = new ActivateOnDoubleClick;
    style->setParent(NCommand);
    NCommand->setStyle(style);
    connect(NCommand, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { Insert(item->text()); });
}

InputSupport::~InputSupport() = default;

QString InputSupport::defaultTemplateRoot() {
    return datafiles::locate(QStringLiteral("template"));
}

QString InputSupport::languageFolder() const {
    return QDir(templateRoot_).filePath(NList->currentText());
}

void InputSupport::Sien() {
    const bool shown = !workspace_.isCommandChecked(kSien);
    workspace_.setCommandChecked(kSien, shown);
    workspace_.setCommandChecked(kToolSien, shown);
    Picture3->setVisible(shown);
    workspace_.setPanel(5, shown ? kShown : kHidden);
}

void InputSupport::LanguageChosen() {
    NCommand->clear();
    // A listing under way is given up: its names are of the other language's folder, and none
    // of them could be inserted from this one.
    listing_.clear();
    ScanCounter = 0;
    NS->start();
}

void InputSupport::sortAsListed(QStringList& names) {
    // The same order in every locale: Japanese collation, which puts Latin letters in their
    // order, ignoring case, and numbers by their value.
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

void InputSupport::Tick() {
    if (ScanCounter == 0) {
        listing_ = QDir(languageFolder())
                       .entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoDotAndDotDot);
        sortAsListed(listing_);
    }
    LastName = listing_.isEmpty() ? QString() : listing_.takeFirst();
    ++ScanCounter;
    if (!LastName.isEmpty()) {
        NCommand->addItem(LastName.section(u'.', 0, 0));
        return;
    }
    ScanCounter = 0;
    NS->stop();
}

void InputSupport::Insert(const QString& name) {
    if (!workspace_.activeDocument()) {
        workspace_.prompter().beep();
        return;
    }
    if (!activeDocumentWhole(workspace_)) {
        return;
    }
    const QString path = QDir(languageFolder()).filePath(name + QStringLiteral(".txt"));
    QByteArray bytes;
    QString error;
    if (!fileio::readAll(path, &bytes, &error)) {
        workspace_.prompter().message(
            nullptr, kCannotRead.arg(QDir::toNativeSeparators(path), error), kWarningTitle,
            Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        return;
    }
    const QStringList lines = encoding::splitLines(encoding::decodeText(bytes).text);
    const QPointer<InputSupport> self(this);
    for (const QString& line : lines) {
        // Each line goes into the document that is active when it is inserted.
        QCoreApplication::processEvents();
        if (!self) {
            return;
        }
        if (TextForm* form = workspace_.activeDocument(); form && !form->TextErea->Loading()) {
            form->TextErea->SetSelText(line + QStringLiteral("\r\n"));
        }
    }
}
