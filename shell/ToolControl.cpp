/*
 * Switches commands of a Workspace on or off by name, from two fixed key lists, one per mode.
 * SetCommandState walks the list its mode picks and keeps no state of its own, so a repeated call
 * passes the same values again.
 */
#include "shell/ToolControl.h"

#include <QStringList>

#include "document/Workspace.h"

namespace {
// The two lists are not mirror images: ToolWrite is switched off here but not on again below, and
// ToolSien is switched on but not off.
const QStringList kDisabledWithoutDocument = {
    QStringLiteral("ToolRedo"),      QStringLiteral("ToolWrite"),   QStringLiteral("ToolCopy"),
    QStringLiteral("ToolKill"),      QStringLiteral("ToolPut"),     QStringLiteral("ToolSarch"),
    QStringLiteral("ToolSarchOn"),   QStringLiteral("ToolBold"),    QStringLiteral("ToolItalic"),
    QStringLiteral("ToolUnderLine"), QStringLiteral("ToolFontSet"), QStringLiteral("ToolViewer")};
// The buttons that follow the document's text are left to it.
const QStringList kEnabledWithDocument = {
    QStringLiteral("ToolPut"),       QStringLiteral("ToolBold"),    QStringLiteral("ToolItalic"),
    QStringLiteral("ToolUnderLine"), QStringLiteral("ToolFontSet"), QStringLiteral("ToolSien"),
    QStringLiteral("ToolViewer")};
}  // namespace

namespace ToolControl {

void SetCommandState(Workspace& workspace, int mode) {
    if (mode == 0) {
        for (const QString& key : kDisabledWithoutDocument) {
            workspace.setCommandEnabled(key, false);
        }
    } else if (mode == 1) {
        for (const QString& key : kEnabledWithDocument) {
            workspace.setCommandEnabled(key, true);
        }
    }
}

}  // namespace ToolControl
