#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include "platform/Prompter.h"

class QPrinter;
class QWidget;

// The document's own common dialog. Its properties keep their values between uses, so it is also
// where a document keeps its file name and its chosen font. After a cancel every property keeps
// its previous value.
class CommonDialog {
public:
    CommonDialog(Prompter& prompter, QWidget* owner) : prompter_(prompter), owner_(owner) {}

    // Each returns whether the user confirmed.
    bool ShowFileOpen();
    bool ShowSave();
    bool ShowFont();
    bool ShowPrinter(QPrinter& printer);

    QString DialogTitle;
    QString Filter;
    QString FileName;
    QString FileTitle;
    // Index of the filter pair preselected next time; the first pair at the first use.
    int FilterIndex = 0;
    // The encodings the open dialog offers to read the file in (none: no such choice), and the
    // index of the one chosen.
    QStringList Encodings;
    int Encoding = 0;

    QString FontName;
    double FontSize = 10;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    QColor Color = Qt::black;
    int Flags = 0;

    int Copies = 1;
    int Orientation = 1;  // 1 portrait, 2 landscape

private:
    bool showFile(bool save);

    Prompter& prompter_;
    QWidget* owner_;
};
