#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "document/Workspace.h"
#include "files/RecentFiles.h"
#include "platform/Chance.h"
#include "web/Nvc.h"

class QDateTime;
class Clock;
class DocumentRegistry;
class InputSupport;
class QAction;
class QComboBox;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;
class FileFormatButton;
class StatusPanels;
class ViewControl;

// The application's frame: menus, toolbar, tab strip, document list, input support panel, status
// bar and every document window. It runs the start-up sequence, keeps the clock, lays its panels
// out on resize, routes the commands of its menus and toolbar, and offers the Workspace that the
// documents and commands use.
class Main : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    using Command = std::function<void()>;

    Main(Prompter& prompter, const Clock& clock, QWidget* parent = nullptr);
    ~Main() override;

    // Workspace
    TextForm* activeDocument() const override;
    void setPanel(int number, const QString& text) override;
    QString panel(int number) const override;
    Prompter& prompter() override { return prompter_; }
    Recovery* recovery() const override { return recovery_; }
    // Where unsaved work is kept; when it cannot be, panel 5 and a warning say so.
    void setRecovery(Recovery* recovery);
    // Writes every pending snapshot of unsaved work now.
    void flushRecovery();
    void setCommandEnabled(const QString& name, bool enabled) override;
    bool isCommandEnabled(const QString& name) const override;
    void setCommandChecked(const QString& name, bool checked) override;
    bool isCommandChecked(const QString& name) const override;
    TextForm* createDocumentWindow() override;
    int raiseTabSerial() override { return ++TabSerial; }
    int raiseUntitledSerial() override { return ++UntitledSerial; }
    void coverUntitledSerial(int serial) override {
        UntitledSerial = std::max(UntitledSerial, serial);
    }
    bool captionInUse(const QString& caption) const override;
    void registerDocument(TextForm* form, const QString& key, const QString& caption) override;
    void showDocument(TextForm* form) override;
    void renameDocument(TextForm* form, const QString& caption) override;
    void selectDocument(TextForm* form) override;
    void unregisterDocument(const QString& key) override;
    void openDropped(const QStringList& paths) override;
    void fileFormatChanged() override;
    void noteRecentFile(const QString& file) override;

    // The menu item or toolbar button of that name; menus are found by their own names.
    QAction* command(const QString& name) const;
    QMenu* menu(const QString& name) const;
    // Binds a command to a menu item or toolbar key, replacing what was bound.
    void bind(const QString& name, Command command);
    // What a click on the menu item runs.
    void runMenuItem(const QString& name);
    // The toolbar's one click handler, dispatching on the button's key.
    void onToolbarClick(QAction* button);
    bool isMenuShown(const QString& name) const;
    void setMenuShown(const QString& name, bool shown);

    // Lengths of the layout on resize, in twips.
    struct Widths {
        int tabList;
        int panel5;
    };
    static Widths layoutWidths(int outerWidthTwips);

    QMdiArea* frame() const { return frame_; }
    DocumentRegistry& registry() const { return *registry_; }
    InputSupport& inputSupport() const { return *inputSupport_; }
    ViewControl& preview() const { return *preview_; }

    StatusPanels* Bar1;
    // Beside the panels: the active document's encoding and line endings, and their choice.
    FileFormatButton* FileFormat;
    QToolBar* Toolbar1;
    QWidget* Picture1;
    QWidget* Picture2;
    QWidget* Picture3;
    QTabBar* TabList;
    QListWidget* DocumentList;
    QComboBox* NList;
    QListWidget* NCommand;
    QTimer* Times;
    QTimer* NS;
    // The HTTP client of the page source fetch and the version check.
    HttpClient& httpClient() { return nvc_; }
    // Where the version check reads the newest version (a reserved name until the project has
    // a site of its own).
    QString VerCF = QStringLiteral("http://zephalt.example/softs/ver/zephalt_editor.txt");
    int TabSerial = 0;
    int UntitledSerial = 0;

protected:
    void changeEvent(QEvent* event) override;
    // Files dragged onto the window (its tabs, lists, frame) open as documents.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    // The toolbar's pictures again, for the palette now in use.
    void repaintToolbarPictures();
    void buildPanels();
    void bindCommands();
    void startUp();
    void tick();
    // Panel 4's text at that time.
    static QString clockText(const QDateTime& time);
    void onSubWindowActivated(QMdiSubWindow* window);
    void focusDocument(TextForm* form);
    void onDocumentRowSelected();
    void fillWindowList();
    void fillRecentFiles();
    void openRecent(const QString& file);
    // F6 and Shift+F6: the focus to the next (or the previous) of the text and the panels shown
    // beside it (the document list, the input support panel).
    void buildFocusKeys();
    void moveFocusAcrossPanels(bool forward);
    // Asks every document with unsaved changes, as the exit does; false at the first refusal.
    bool confirmExit();
    // Runs a command; what it throws is abandoned here, silently.
    static void runGuarded(const Command& command);

    Prompter& prompter_;
    const Clock& clock_;
    SystemChance chance_;
    // The HTTP client of the page source fetch and the version check.
    Nvc nvc_{this};
    QMdiArea* frame_;
    DocumentRegistry* registry_ = nullptr;
    InputSupport* inputSupport_ = nullptr;
    Recovery* recovery_ = nullptr;
    RecentFiles recent_;
    std::unique_ptr<ViewControl> preview_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, Command> commands_;
    // A checkable toolbar action flipped by nothing of ours and not triggered (yet).
    QPointer<QAction> untriggeredToggle_;
    bool settingCommandState_ = false;
};
