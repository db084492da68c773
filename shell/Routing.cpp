// Binds the menu items and toolbar keys to their commands.
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "editing/ChangeControl.h"
#include "editing/Formatting.h"
#include "editing/Printing.h"
#include "editing/WrapLock.h"
#include "files/FileControl.h"
#include "games/BlackJack.h"
#include "games/HighLow.h"
#include "inputsupport/InputSupport.h"
#include "search/GoToLine.h"
#include "search/SearchForm.h"
#include "search/SearchOnForm.h"
#include "shell/Main.h"
#include "shell/MenuControl.h"
#include "web/GetSouceForm.h"
#include "web/ViewControl.h"

void Main::bindCommands() {
    // ws names this window itself, so the closures that capture it stay valid after bindCommands
    // returns, for as long as the window lives.
    Workspace& ws = *this;
    // Writing with ToolWrite makes two bindings of the same command; NewWrite with a null key
    // makes one, for the menu item alone.
    const auto both = [this](const char* item, const char* key, const Command& command) {
        bind(QString::fromLatin1(item), command);
        if (key) {
            bind(QString::fromLatin1(key), command);
        }
    };

    // A command that acts on the active document's text waits until the document is whole.
    const auto whole = [&ws](void (*command)(Workspace&)) {
        // The pointer is copied because the parameter is gone by the time the command runs. The
        // check is made at each run, not at binding, and when it is false that run ends there;
        // nothing here queues a retry.
        return [&ws, command] {
            if (activeDocumentWhole(ws)) {
                command(ws);
            }
        };
    };

    both("NewPages", "ToolNew", [&ws] { FileControl::NewDocument(ws); });
    both("OpenDocument", "ToolOpen", [&ws] { FileControl::OpenDocumentFile(ws); });
    both("Writing", "ToolWrite", whole(FileControl::SaveDocument));
    both("NewWrite", nullptr, whole(FileControl::SaveDocumentAs));
    both("PrintOut", "ToolPrint", whole(Printing::PrintOut));
    // close() sends a close event, so leaving by the menu passes through closeEvent just as
    // closing the window by its frame does, and that handler can refuse it.
    both("APExit", nullptr, [this] { close(); });

    // Redo and ToolRedo run ChangeControl::Undo; the strings are lookup keys, not descriptions.
    both("Redo", "ToolRedo", whole(ChangeControl::Undo));
    both("Deletes", nullptr, whole(ChangeControl::Delete));
    both("Kills", "ToolKill", whole(ChangeControl::Cut));
    both("Copys", "ToolCopy", [&ws] { ChangeControl::Copy(ws); });
    both("Puts", "ToolPut", whole(ChangeControl::Paste));
    both("Clears", nullptr, whole(ChangeControl::Clear));
    both("AllSelected", nullptr, [&ws] { ChangeControl::SelectAll(ws); });
    both("Locks", nullptr, [&ws] { WrapLock::ToggleLock(ws); });
    both("RightTurn", nullptr, [&ws] { WrapLock::ToggleWrap(ws); });
    both("LineNumbers", nullptr, [&ws] { WrapLock::ToggleLineNumbers(ws); });
    both("SyntaxColours", nullptr, [&ws] { WrapLock::ToggleColours(ws); });
    both("Blanks", nullptr, [&ws] { WrapLock::ToggleBlanks(ws); });

    both("Searching", "ToolSarch", [this] { SearchForm::Toggle(*this, this); });
    both("SearchOn", "ToolSarchOn", [this] { SearchOnForm::Toggle(*this, this); });
    both("GoToLine", nullptr, [&ws] { GoToLine::Ask(ws); });
    both("FontSet", "ToolFontSet", whole(Formatting::FontSet));
    // Bound directly because both() always binds its first name as a menu item, and these three
    // have a toolbar key only.
    bind(QStringLiteral("ToolBold"), whole(Formatting::ToggleBold));
    bind(QStringLiteral("ToolItalic"), whole(Formatting::ToggleItalic));
    bind(QStringLiteral("ToolUnderLine"), whole(Formatting::ToggleUnderline));

    // The MenuControl functions take a Main&, which ws cannot supply and whole() does not accept,
    // so they capture this; VersionChecks makes the activeDocumentWhole test itself.
    both("NoChangeView", nullptr, [this] { MenuControl::NoChangeView(*this); });
    both("ListView", nullptr, [this] { MenuControl::ListView(*this); });
    both("TabView", nullptr, [this] { MenuControl::TabView(*this); });
    both("StatesBarVisble", nullptr, [this] { MenuControl::StatesBarVisble(*this); });
    both("HelpFile", nullptr, [this] { MenuControl::Readme(*this); });
    both("VersionInfomation", nullptr, [this] { MenuControl::About(*this); });

    both("Sien", "ToolSien", [this] { inputSupport().Sien(); });
    // inputSupport_ and preview_ are read when the command runs, not here, so they need to be set
    // before the first click rather than before binding.
    both("HtmlView", "ToolViewer", [this] { preview_->Toggle(); });

    both("BJ", nullptr, [this] { BlackJack::Toggle(*this, this, clock_, chance_); });
    both("HL", nullptr, [this] { HighLow::Toggle(*this, this, clock_, chance_); });

    // The form is given the same nvc_ that VersionChecks reaches through httpClient(), so both
    // share one client.
    both("GetSouce", nullptr, [this] { GetSouceForm::Toggle(*this, this, nvc_); });
    both("VersionChecks", nullptr, [this] { MenuControl::VersionChecks(*this); });
}
