#include "files/FileControl.h"

#include <QCoreApplication>

#include "document/TextForm.h"
#include "document/Workspace.h"

namespace {
const QString kCreated = QStringLiteral("ドキュメントを新規作成しました。");
}

namespace FileControl {

void NewDocument(Workspace& workspace) {
    TextForm* form = workspace.createDocumentWindow();
    // Lets pending events run once before the serials are taken. User input waits, so that a
    // second click cannot start another command inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int tabSerial = workspace.raiseTabSerial();
    const int untitledSerial = workspace.raiseUntitledSerial();
    const QString key = QStringLiteral("Tab:%1").arg(tabSerial);
    const QString caption = QStringLiteral("新規(%1)").arg(untitledSerial);
    workspace.registerDocument(form, key, caption);
    workspace.showDocument(form);
    workspace.setPanel(5, kCreated);
}

}  // namespace FileControl
