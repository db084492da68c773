#include "document/LineNumberGutter.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "document/RichTextControl.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"

namespace {
// Room either side of the numbers.
constexpr int kPadding = 4;
}  // namespace

LineNumberGutter::LineNumberGutter(RichTextControl* control) : QWidget(control), control_(control) {
    setObjectName(QStringLiteral("LineNumbers"));
    setAccessibleName(QStringLiteral("行番号"));
}

int LineNumberGutter::widthNeeded() const {
    const int lines = positions::paragraphCount(*control_->document());
    const int digits = int(QString::number(std::max(lines, 1)).size());
    return 2 * kPadding + fontMetrics().horizontalAdvance(QString(std::max(digits, 2), u'9'));
}

QList<LineNumberGutter::Number> LineNumberGutter::onScreen() const {
    QList<Number> numbers;
    const QTextDocument& document = *control_->document();
    const int bottom = control_->viewport()->height();
    QTextBlock block = control_->firstShownBlock();
    if (!block.isValid()) {
        return numbers;
    }
    // The number of the last line that started before the block (1-based), or of the one it
    // goes on with.
    int line =
        positions::paragraphOf(document, block.position()) + (paragraphs::continues(block) ? 1 : 0);
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = control_->blockRectangle(block);
        if (rect.top() > bottom) {
            break;
        }
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        // The lines that start in the block: at its start (unless it goes on with a line of
        // the block before) and after each line separator of a group.
        qsizetype at = paragraphs::continues(block) ? -1 : 0;
        while (at >= 0) {
            ++line;
            const QTextLine row = layout->lineForTextPosition(int(at));
            if (row.isValid()) {
                const int top = int(rect.top() + row.y());
                if (top + row.height() >= 0 && top <= bottom) {
                    numbers.append({line, top, int(row.height())});
                }
            }
            const qsizetype separator = text.indexOf(QChar::LineSeparator, at);
            at = separator < 0 ? -1 : separator + 1;
        }
    }
    return numbers;
}

void LineNumberGutter::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(control_->font());
    for (const Number& number : onScreen()) {
        painter.drawText(QRect(0, number.top, width() - kPadding, number.height),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(number.line));
    }
}
