/*
 * Runs the file, font and printer dialogs through the prompter. The kept properties fill a
 * request, or the copy count of the printer, before the dialog is shown. The user's choices are
 * written back only after the early return for a cancel.
 */
#include "files/CommonDialog.h"

#include <QFileInfo>
#include <QPrinter>

bool CommonDialog::showFile(bool save) {
    Prompter::FileRequest request{
        DialogTitle, Filter, FilterIndex, FileName, save ? QStringList() : Encodings, Encoding};
    const bool ok =
        save ? prompter_.saveFile(owner_, request) : prompter_.openFile(owner_, request);
    // A confirmed dialog that gives an empty path counts as a cancel.
    if (!ok || request.path.isEmpty()) {
        return false;
    }
    FileName = request.path;
    FileTitle = QFileInfo(request.path).fileName();
    FilterIndex = request.filterIndex;
    Encoding = request.encoding;
    return true;
}

bool CommonDialog::ShowFileOpen() {
    return showFile(false);
}

bool CommonDialog::ShowSave() {
    return showFile(true);
}

bool CommonDialog::ShowFont() {
    Prompter::FontRequest request{FontName,      FontSize,       FontBold, FontItalic,
                                  FontUnderline, FontStrikethru, Color,    Flags};
    if (!prompter_.chooseFont(owner_, request)) {
        return false;
    }
    // Flags goes in with the request but is not copied back, so it stays as the caller set it.
    FontName = request.name;
    FontSize = request.size;
    FontBold = request.bold;
    FontItalic = request.italic;
    FontUnderline = request.underline;
    FontStrikethru = request.strikethru;
    Color = request.color;
    return true;
}

bool CommonDialog::ShowPrinter(QPrinter& printer) {
    printer.setCopyCount(Copies);
    if (!prompter_.choosePrinter(owner_, printer)) {
        return false;
    }
    Copies = printer.copyCount();
    // An orientation other than landscape is stored as 1.
    Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return true;
}
