/*
 * Edits a private copy of a font request through widgets and previews it in a sample label. The
 * constructor fills the widgets from the request, and from then on each change leads to
 * updateSample(), which draws whatever result() would return at that moment. Face, size and styles
 * live in the widgets, while the colour has no widget to hold it and is kept in the copied
 * request. The caller's request is never written: the caller runs the dialog and takes result()
 * after acceptance.
 */
#include "platform/FontDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Fonts.h"

namespace {
const QString kTitle = QStringLiteral("フォント");
const QString kFace = QStringLiteral("フォント名:");
const QString kSize = QStringLiteral("サイズ:");
const QString kBold = QStringLiteral("太字");
const QString kItalic = QStringLiteral("斜体");
const QString kEffectsTitle = QStringLiteral("文字飾り");
const QString kUnderline = QStringLiteral("下線");
const QString kStrikethru = QStringLiteral("取り消し線");
const QString kColor = QStringLiteral("色...");
const QString kSample = QStringLiteral("サンプル Aaあア亜");
}  // namespace

FontDialog::FontDialog(const Prompter::FontRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    face_ = new QFontComboBox(this);
    face_->setObjectName(QStringLiteral("Face"));
    face_->setEditable(true);
    // Set as text rather than picked from the list, so a face this machine lacks still shows and
    // comes back unchanged from result().
    face_->setEditText(request.name);
    size_ = new QDoubleSpinBox(this);
    size_->setObjectName(QStringLiteral("Size"));
    size_->setRange(1, 1638);
    size_->setDecimals(1);
    // A size of zero or less counts as not given and becomes 10; other values are held to the
    // range above and to one decimal, so 0.5 becomes 1.
    size_->setValue(request.size > 0 ? request.size : 10);
    form->addRow(kFace, face_);
    form->addRow(kSize, size_);
    layout->addLayout(form);
    bold_ = new QCheckBox(kBold, this);
    bold_->setChecked(request.bold);
    italic_ = new QCheckBox(kItalic, this);
    italic_->setChecked(request.italic);
    layout->addWidget(bold_);
    layout->addWidget(italic_);

    effects_ = new QGroupBox(kEffectsTitle, this);
    auto* effectsLayout = new QVBoxLayout(effects_);
    underline_ = new QCheckBox(kUnderline, effects_);
    underline_->setChecked(request.underline);
    strikethru_ = new QCheckBox(kStrikethru, effects_);
    strikethru_->setChecked(request.strikethru);
    color_ = new QPushButton(kColor, effects_);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(strikethru_);
    effectsLayout->addWidget(color_);
    // Tests the one bit, so other flags may be set beside it: 257 shows the group, 1 hides it.
    // Hidden boxes keep the request's underline and strikethrough, which result() then hands back
    // unchanged.
    effects_->setVisible(request.flags & kEffects);
    layout->addWidget(effects_);

    sample_ = new QLabel(kSample, this);
    sample_->setMinimumHeight(48);
    sample_->setAlignment(Qt::AlignCenter);
    layout->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(color_, &QPushButton::clicked, this, &FontDialog::showColor);
    // Connected only after the widgets have their first values and sample_ exists, because
    // updateSample() reads all of them; the single call at the end draws the first preview.
    for (QCheckBox* box : {bold_, italic_, underline_, strikethru_}) {
        connect(box, &QCheckBox::toggled, this, &FontDialog::updateSample);
    }
    connect(face_, &QFontComboBox::currentTextChanged, this, &FontDialog::updateSample);
    connect(size_, &QDoubleSpinBox::valueChanged, this, &FontDialog::updateSample);
    updateSample();
}

void FontDialog::showColor() {
    // Cancelling the colour dialog gives an invalid colour, and the previous one then stays.
    const QColor chosen = QColorDialog::getColor(request_.color, this, kColor);
    if (chosen.isValid()) {
        request_.color = chosen;
        updateSample();
    }
}

void FontDialog::updateSample() {
    const Prompter::FontRequest r = result();
    QFont font;
    // The sample uses the fallback list, so Japanese characters render even in a face without
    // them; result() still carries the chosen name alone.
    font.setFamilies(fonts::withFallback(r.name));
    font.setPointSizeF(r.size);
    font.setBold(r.bold);
    font.setItalic(r.italic);
    font.setUnderline(r.underline);
    font.setStrikeOut(r.strikethru);
    sample_->setFont(font);
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::WindowText, r.color);
    sample_->setPalette(palette);
}

Prompter::FontRequest FontDialog::result() const {
    // Starting from the copy carries over what no widget holds: the colour, as last set by
    // showColor(), and the flags.
    Prompter::FontRequest r = request_;
    r.name = face_->currentText();
    r.size = size_->value();
    r.bold = bold_->isChecked();
    r.italic = italic_->isChecked();
    r.underline = underline_->isChecked();
    r.strikethru = strikethru_->isChecked();
    return r;
}
