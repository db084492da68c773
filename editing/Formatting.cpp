#include "editing/Formatting.h"

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"

namespace {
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

}  // namespace Formatting
