#include "editing/Formatting.h"

#include <QTextCursor>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "platform/Fonts.h"

namespace {
const QString kFontChanged = QStringLiteral("フォントの情報を変更しました。");
// Screen and printer fonts (1 and 2) and the effects group (256).
constexpr int kFontFlags = 259;

template <typename Apply>
void toggle(Workspace& workspace, const QString& button, Apply apply) {
    if (TextForm* form = workspace.activeDocument()) {
        apply(*form->TextErea, workspace.isCommandChecked(button));
    }
}
}  // namespace

namespace Formatting {

void ToggleBold(Workspace& workspace) {
    toggle(workspace, QStringLiteral("ToolBold"),
           [](RichTextControl& c, bool on) { c.SetSelBold(on); });
}

void ToggleItalic(Workspace& workspace) {
    toggle(workspace, QStringLiteral("ToolItalic"),
           [](RichTextControl& c, bool on) { c.SetSelItalic(on); });
}

void ToggleUnderline(Workspace& workspace) {
    toggle(workspace, QStringLiteral("ToolUnderLine"),
           [](RichTextControl& c, bool on) { c.SetSelUnderline(on); });
}

void FontSet(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    RichTextControl& c = *form->TextErea;
    CommonDialog& d = form->Dialog;
    // A mixed attribute has no single value: the dialog shows the value at the start of the
    // selection, and that attribute is applied only when the user changes it, so that a mixed
    // selection keeps its variety unless asked otherwise.
    const auto name = c.SelFontName();
    const auto bold = c.SelBold();
    const auto italic = c.SelItalic();
    const auto size = c.SelFontSize();
    const auto strike = c.SelStrikeThru();
    const auto underline = c.SelUnderline();
    const auto color = c.SelColor();
    QTextCursor start = c.textCursor();
    start.setPosition(start.selectionStart());
    start.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat first = start.charFormat();
    d.FontName = name.value_or(fonts::faceOf(first, c.Font().family()));
    d.FontBold = bold.value_or(first.fontWeight() >= QFont::DemiBold);
    d.FontItalic = italic.value_or(first.fontItalic());
    d.FontSize =
        size.value_or(first.hasProperty(QTextFormat::FontPointSize) ? first.fontPointSize()
                                                                    : c.Font().pointSizeF());
    d.FontStrikethru = strike.value_or(first.fontStrikeOut());
    d.FontUnderline = underline.value_or(first.fontUnderline());
    d.Color = color.value_or(first.foreground().color());
    d.Flags = kFontFlags;
    const CommonDialog before = d;

    // From here every step goes on whatever the one before it did. A cancel applies nothing:
    // the pre-filled values of a uniform selection are what it already has.
    if (d.ShowFont()) {
        const auto apply = [](bool uniform, bool changed) { return uniform || changed; };
        if (apply(name.has_value(), d.FontName != before.FontName))
            c.SetSelFontName(d.FontName);
        if (apply(size.has_value(), d.FontSize != before.FontSize))
            c.SetSelFontSize(d.FontSize);
        if (apply(bold.has_value(), d.FontBold != before.FontBold))
            c.SetSelBold(d.FontBold);
        if (apply(italic.has_value(), d.FontItalic != before.FontItalic)) {
            c.SetSelItalic(d.FontItalic);
        }
        if (apply(underline.has_value(), d.FontUnderline != before.FontUnderline)) {
            c.SetSelUnderline(d.FontUnderline);
        }
        if (apply(strike.has_value(), d.FontStrikethru != before.FontStrikethru)) {
            c.SetSelStrikeThru(d.FontStrikethru);
        }
        if (apply(color.has_value(), d.Color != before.Color))
            c.SetSelColor(d.Color);
    }
    workspace.setCommandChecked(QStringLiteral("ToolBold"), c.SelBold().value_or(false));
    workspace.setCommandChecked(QStringLiteral("ToolItalic"), c.SelItalic().value_or(false));
    workspace.setCommandChecked(QStringLiteral("ToolUnderLine"), c.SelUnderline().value_or(false));
    workspace.setPanel(5, kFontChanged);
}

}  // namespace Formatting
