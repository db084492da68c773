#include "editing/Printing.h"

#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"

namespace {
const QString kPrinted = QStringLiteral("プリンターへ情報を出力しました。");
}

namespace Printing {

void PrintOut(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!form->Dialog.ShowPrinter(printer)) {
        return;
    }
    // The text alone, in the control's base font: no per-character fonts, styles or colours.
    QTextDocument page;
    page.setDefaultFont(form->TextErea->Font());
    QTextOption option = page.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    page.setDefaultTextOption(option);
    page.setPlainText(form->TextErea->Text());
    int copies = form->Dialog.Copies;
    if (printer.outputFormat() == QPrinter::PdfFormat && copies > 1) {
        // A PDF file has no copy count of its own: its copies are written out, each from a new
        // page (its first line only: the lines after it would take the break on too).
        QTextCursor end(&page);
        for (int copy = 1; copy < copies; ++copy) {
            end.movePosition(QTextCursor::End);
            end.insertBlock(QTextBlockFormat());
            QTextCursor first = end;
            end.insertText(form->TextErea->Text());
            QTextBlockFormat fromNewPage;
            fromNewPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            first.mergeBlockFormat(fromNewPage);
        }
        copies = 1;
    }
    printer.setCopyCount(copies);
    printer.setPageOrientation(form->Dialog.Orientation == 2 ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
    // Lays the text out on the printer's pages, with QTextDocument's margins, and ends the job.
    page.print(&printer);
    workspace.setPanel(5, kPrinted);
}

}  // namespace Printing
