#pragma once

#include <QDialog>

#include "platform/Prompter.h"

class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The font dialog: face, size, bold and italic, and with the effects flag (256) underline,
// strikethrough and colour.
class FontDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEffects = 256;

    FontDialog(const Prompter::FontRequest& request, QWidget* parent = nullptr);
    Prompter::FontRequest result() const;

private:
    void showColor();
    void updateSample();

    Prompter::FontRequest request_;
    QFontComboBox* face_;
    QDoubleSpinBox* size_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QCheckBox* underline_;
    QCheckBox* strikethru_;
    QPushButton* color_;
    QGroupBox* effects_;
    QLabel* sample_;
};
