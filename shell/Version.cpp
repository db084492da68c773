/*
 * Builds a fixed-size modal dialog from texts held at file scope and fills it once, in the
 * constructor. The children are placed by hand in twips, with no layout, so a longer text or a
 * larger font does not move its neighbours. The version number lives in one constant, which both
 * static functions read and the Ver label shows through caption().
 */
#include "shell/Version.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "platform/Fonts.h"
#include "platform/Twips.h"

namespace {
const QString kProduct = QStringLiteral("製品名:Zephalt Editor");
const QString kVersionPrefix = QStringLiteral("バージョン:");
// The --version pattern in tst_program.cpp spells out 2.1 as well, so a new number has to go into
// both.
const QString kVersion = QStringLiteral("2.1");
}  // namespace

QString Version::caption() {
    return kVersionPrefix + kVersion;
}

namespace {
const QString kDate = QStringLiteral("完成日:06/05/20");
const QString kDeveloper = QStringLiteral("開発者:") + QStringLiteral("Zephalt 開発チーム");
const QString kNotes = QStringLiteral(
    "質問、エラー報告等は、\r\n"
    "ホームページの雑談板かメールでお願いします。\r\n"
    "今後とも Zephalt 開発チームをよろしくお願いいたします。\r\n"
    "ホームページ:https://zephalt.example.org/\r\n");

// The parent owns the label and deletes it, so callers may drop the returned pointer.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, double points,
                 Qt::Alignment alignment, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(fonts::japanese(points, true));
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    return label;
}
}  // namespace

QString Version::versionString() {
    return kVersion;
}

Version::Version(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Version"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setModal(true);
    // A twip is 1/1440 inch, so at 96 dpi this comes to 280 by 141 pixels.
    setFixedSize(twips::toPixels(4200, this), twips::toPixels(2115, this));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twips::toRect(this, 0, 240, 735, 765));
    // The geometry has to be set before this, because the icon is requested at the label's current
    // size.
    image->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(image->size()));
    image->setAlignment(Qt::AlignCenter);
    image->setAccessibleName(QStringLiteral("Zephalt Editor のアイコン"));

    addLabel(this, "Label1", kProduct, 15.75, Qt::AlignLeft | Qt::AlignVCenter,
             twips::toRect(this, 840, 0, 3255, 375));
    Ver = addLabel(this, "Ver", caption(), 11.25, Qt::AlignCenter,
                   twips::toRect(this, 1080, 360, 2775, 255));
    addLabel(this, "Label3", kDate, 11.25, Qt::AlignCenter,
             twips::toRect(this, 840, 720, 3255, 255));
    addLabel(this, "Label4", kDeveloper, 9.75, Qt::AlignCenter,
             twips::toRect(this, 840, 1080, 3375, 255));

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Text1"));
    text->setFont(fonts::japanese(8.25));
    text->setReadOnly(true);
    // The notes do not fit: at 96 dpi four lines of 8.25 points take at least 44 pixels, and the
    // box is 615 twips, or 41 pixels, high.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(kNotes);
    text->setGeometry(twips::toRect(this, 0, 1440, 4215, 615));
    text->setAccessibleName(QStringLiteral("連絡先"));
}
