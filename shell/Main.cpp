/*
 * Runs the editor's main window: it builds the menus, toolbar, side panels, tab strip and status
 * bar, and lets the rest of the program reach them by name. A click goes through runMenuItem() or
 * onToolbarClick() to the command bound to that name, which runGuarded() calls. Activating a
 * document window leads to its selection in the registry, which switches menus and commands on;
 * removing the last document switches them off. Menu items and tool buttons share the map
 * actions_, so their names must differ. Widgets must exist before the registry and the input
 * support that receive them.
 */
#include "shell/Main.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "document/Messages.h"
#include "document/Recovery.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "files/FileControl.h"
#include "inputsupport/InputSupport.h"
#include "platform/Clock.h"
#include "platform/Twips.h"
#include "shell/DocumentRegistry.h"
#include "shell/FileFormatButton.h"
#include "shell/StatusPanels.h"
#include "shell/ToolControl.h"
#include "web/ViewControl.h"

namespace {

const QString kCaption = QStringLiteral(" Zephalt Editor");
const QString kNoValue = QStringLiteral("-");
const QString kPanel2Start = QStringLiteral("変更:-");
const QString kPanel3Start = QStringLiteral("総行数:-/現行数:-");
const QString kRecoveryDown = QStringLiteral("未保存の内容の控えを %1 に保存できません(%2)。");
// Its %1 takes the whole filled-in kRecoveryDown sentence, so the panel and the message box say
// the same thing.
const QString kRecoveryDownWarning = QStringLiteral(
    "%1\nこのままプログラムが異常終了すると、保存していない変更は失われます。"
    "空き容量やフォルダを確かめて、こまめに保存してください。");
const QString kNoRecentFiles = QStringLiteral("(なし)");
const QString kClearRecentFiles = QStringLiteral("一覧を消去(&C)");
const QString kRecentFilesCleared = QStringLiteral("最近使ったファイルの一覧を消去しました。");
const QString kRecentFileMissing =
    QStringLiteral("%1 が見つかりません。最近使ったファイルの一覧から外しました。");
const QString kSupportTitle = QStringLiteral("入力支援");
const QString kListTitle = QStringLiteral("ドキュメントリスト");
// What a screen reader calls the input support panel's two lists.
const QString kLanguageBoxName = QStringLiteral("入力支援の言語");
const QString kSnippetListName = QStringLiteral("入力支援のテンプレート");
const QStringList kLanguages = {QStringLiteral("HTML"), QStringLiteral("Perl"),
                                QStringLiteral("PHP")};
// The menus shown only while a document is selected.
const QStringList kDocumentMenus = {QStringLiteral("ChangeMenu"), QStringLiteral("FontMenu"),
                                    QStringLiteral("SearchMenu")};

// Bits to be combined: TabView's Checkable | Checked is 2 | 4 = 6, a check mark that starts
// ticked.
enum MenuFlag : unsigned {
    Plain = 0,
    Menu = 1,       // a menu of its own, holding the rows that name it as their parent
    Checkable = 2,  // carries a check mark
    Checked = 4,    // ticked at start
    Disabled = 8,   // disabled at start
};

// The name serves as object name, as key in actions_ (and in menus_ for a menu) and as the name
// its command is bound to. Changing one here means changing it wherever the command is bound,
// enabled or ticked.
struct MenuRow {
    const char* name;
    const char* under;  // "" for the menu bar
    const char* caption;
    unsigned flags;
};

// The menu tree, in order. A caption of "-" is a separator.
const MenuRow kMenuTree[] = {
    {"FileMenu", "", "ファイル(&F)", Menu},
    {"NewPages", "FileMenu", "新規作成", Plain},
    {"OpenDocument", "FileMenu", "開く", Plain},
    {"Split1", "FileMenu", "-", Plain},
    {"Writing", "FileMenu", "上書き保存", Plain},
    {"NewWrite", "FileMenu", "名前をつけて保存", Plain},
    {"Split2", "FileMenu", "-", Plain},
    {"PrintOut", "FileMenu", "印刷", Plain},
    {"RecentFiles", "FileMenu", "最近使ったファイル(&R)", Menu},
    {"Split3", "FileMenu", "-", Plain},
    {"APExit", "FileMenu", "終了", Plain},
    {"ChangeMenu", "", "編集(&E)", Menu},
    {"Redo", "ChangeMenu", "元に戻す", Disabled},
    {"Split4", "ChangeMenu", "-", Plain},
    {"Deletes", "ChangeMenu", "削除", Plain},
    {"Kills", "ChangeMenu", "切り取り", Plain},
    {"Copys", "ChangeMenu", "コピー", Plain},
    {"Puts", "ChangeMenu", "貼り付け", Plain},
    {"Clears", "ChangeMenu", "クリア", Plain},
    {"AllSelected", "ChangeMenu", "全て選択", Plain},
    {"Split5", "ChangeMenu", "-", Plain},
    {"Locks", "ChangeMenu", "編集ロック", Checkable},
    {"Split6", "ChangeMenu", "-", Plain},
    {"GetSouce", "ChangeMenu", "ソースの取得", Plain},
    {"SearchMenu", "", "検索(&K)", Menu},
    {"Searching", "SearchMenu", "検索", Plain},
    {"SearchOn", "SearchMenu", "置換", Plain},
    {"GoToLine", "SearchMenu", "行へ移動", Plain},
    {"PrintMenu", "", "表示(&V)", Menu},
    {"DocumentChangeView", "PrintMenu", "ドキュメント切り替え方法", Menu},
    {"NoChangeView", "DocumentChangeView", "なし", Checkable},
    {"ListView", "DocumentChangeView", "リスト", Checkable},
    {"TabView", "DocumentChangeView", "タブ", Checkable | Checked},
    {"StatesBarVisble", "PrintMenu", "ステータスバー", Checkable | Checked},
    {"Sien", "PrintMenu", "入力支援", Checkable},
    {"HtmlView", "PrintMenu", "HTMLプレビュー", Checkable},
    {"Split8", "PrintMenu", "-", Plain},
    {"BJ", "PrintMenu", "Black Jack", Plain},
    {"HL", "PrintMenu", "High and Low", Plain},
    {"Split13", "PrintMenu", "-", Plain},
    {"LineNumbers", "PrintMenu", "行番号", Checkable},
    {"SyntaxColours", "PrintMenu", "色分け", Checkable | Checked},
    {"Blanks", "PrintMenu", "空白文字", Checkable},
    {"FontMenu", "", "書式(&O)", Menu},
    {"RightTurn", "FontMenu", "右端で折り返す", Checkable},
    {"FontSet", "FontMenu", "フォント", Plain},
    {"WindowList", "", "ドキュメント", Menu},
    {"HelpMenu", "", "ヘルプ(&H)", Menu},
    {"HelpFile", "HelpMenu", "Readme", Plain},
    {"Split10", "HelpMenu", "-", Plain},
    {"VersionChecks", "HelpMenu", "バージョンチェック", Plain},
    {"Split11", "HelpMenu", "-", Plain},
    {"VersionInfomation", "HelpMenu", "バージョン情報", Plain},
};

// The key plays the same part as a menu row's name: object name, key in actions_ and name of the
// bound command. The tooltip is also the action's text.
struct ToolRow {
    const char* key;  // nullptr for a separator
    const char* tooltip;
    const char* picture;  // our own file under :/icons
    const char* theme;    // the freedesktop name tried first
    bool toggle;
};

const ToolRow kToolbar[] = {
    {"ToolNew", "新規作成", "new", "document-new", false},
    {"ToolOpen", "開く", "open", "document-open", false},
    {"ToolWrite", "上書き保存", "save", "document-save", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolPrint", "印刷", "print", "document-print", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolSarch", "検索", "find", "edit-find", false},
    {"ToolSarchOn", "置換", "replace", "edit-find-replace", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolKill", "切り取り", "cut", "edit-cut", false},
    {"ToolCopy", "コピー", "copy", "edit-copy", false},
    {"ToolPut", "貼り付け", "paste", "edit-paste", false},
    {"ToolRedo", "元に戻す", "undo", "edit-undo", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolBold", "太字", "bold", "format-text-bold", true},
    {"ToolItalic", "斜体", "italic", "format-text-italic", true},
    {"ToolUnderLine", "下線", "underline", "format-text-underline", true},
    {"ToolFontSet", "フォント", "font", "preferences-desktop-font", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolSien", "入力支援", "support", "accessories-text-editor", true},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"ToolViewer", "HTMLプレビュ", "preview", "text-html", true},
};

QLabel* panelTitle(QWidget* panel, const char* name, const QString& text) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(twips::toRect(panel, 120, 0, 1695, 255));
    return label;
}

// Ctrl+Tab and Ctrl+Shift+Tab, pressed in a document, go on to the next or the previous document
// in the order of their tabs, round at the ends. The area's own keys go back to the document
// active before, so that presses one by one only flip between the last two.
class DocumentCycling : public QObject {
public:
    explicit DocumentCycling(QMdiArea* area) : QObject(area), area_(area) {}

    // Installed on the application, so it sees a key before the widget that has the focus. A press
    // arrives first as ShortcutOverride and then as KeyPress: accepting the first keeps the key
    // from being taken as a shortcut, and only the second moves on, or one press would skip a
    // document. Returning true ends the delivery, so the text gets no tab and the area's own
    // handling does not run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly, so Ctrl+Alt+Tab passes through. With Shift held, Qt
        // reports the key as Key_Backtab, hence the different key code for the way back.
        const bool next = key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier;
        const bool back = key->key() == Qt::Key_Backtab &&
                          key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        // (Every key of the program passes here, to objects of every kind, some being made or
        // taken down: only the two keys look at whom they go to.)
        if ((!next && !back) || !watched->isWidgetType() ||
            !area_->isAncestorOf(static_cast<QWidget*>(watched))) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            if (next) {
                area_->activateNextSubWindow();
            } else {
                area_->activatePreviousSubWindow();
            }
        }
        event->accept();
        return true;
    }

private:
    QMdiArea* area_;
};

}  // namespace

// The order matters. buildPanels() makes the tab strip, the lists and the side panels that the
// registry and the input support are given, and it puts frame_ into the layout. startUp() comes
// last because it uses the registry, the status bar and the menus.
Main::Main(Prompter& prompter, const Clock& clock, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), clock_(clock), frame_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    setAcceptDrops(true);

    frame_->setObjectName(QStringLiteral("ClientArea"));
    frame_->setViewMode(QMdiArea::SubWindowView);
    frame_->setBackground(palette().dark());
    connect(frame_, &QMdiArea::subWindowActivated, this, &Main::onSubWindowActivated);
    // As a child of the area the filter is deleted with it, and Qt then takes it off the
    // application.
    qApp->installEventFilter(new DocumentCycling(frame_));

    buildMenus();
    buildToolbar();
    buildPanels();
    buildFocusKeys();
    Bar1 = new StatusPanels(this);
    setStatusBar(Bar1);
    FileFormat = new FileFormatButton(*this, this);
    Bar1->addPermanentWidget(FileFormat);
    // The clock's panel shows its whole text in the locale's date format (some are wider than
    // the panel's own width).
    QStringList clockTexts;
    // One sample for each month, with a two-digit day, hour, minute and second, so that a locale
    // that writes month names is measured by its longest one too. tick() builds its text with the
    // same clockText(), so the width fits what is shown later.
    for (int month = 1; month <= 12; ++month) {
        clockTexts << clockText(QDateTime(QDate(2028, month, 28), QTime(23, 58, 58)));
    }
    Bar1->fitPanelTo(4, clockTexts);

    registry_ = new DocumentRegistry(
        TabList, DocumentList,
        {[this](TextForm* form) { focusDocument(form); }, [this] { onDocumentRowSelected(); }},
        this);

    Times = new QTimer(this);
    Times->setObjectName(QStringLiteral("Times"));
    // Ten ticks a second, so the seconds shown lag the clock by about a tenth of a second at most,
    // where a one-second timer could drift past a change.
    Times->setInterval(100);
    connect(Times, &QTimer::timeout, this, &Main::tick);
    Times->start();
    // Only set up here, not started; the input support receives it along with the panel's widgets.
    NS = new QTimer(this);
    NS->setObjectName(QStringLiteral("NS"));
    NS->setInterval(10);
    inputSupport_ = new InputSupport(*this, Picture3, NList, NCommand, NS, this);
    preview_ = std::make_unique<ViewControl>(*this);

    resize(twips::toPixels(8835, this), twips::toPixels(4995, this));
    bindCommands();
    startUp();
}

// The signals of the area are cut off before its windows are deleted, because each deletion can
// activate another window and would call onSubWindowActivated() on a main window that is being
// taken down. subWindowList() returns a list of its own, so deleting the windows does not disturb
// the loop.
Main::~Main() {
    preview_.reset();
    // The documents go before the registry they would report to.
    disconnect(frame_, nullptr, this, nullptr);
    for (QMdiSubWindow* window : frame_->subWindowList()) {
        delete window;
    }
}

void Main::buildMenus() {
    // Each row looks up its parent among the menus made so far, so a parent must stand above its
    // children in kMenuTree. Only a menu may go without a parent and then lands on the menu bar;
    // separators and items use parentMenu directly.
    for (const MenuRow& row : kMenuTree) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        QMenu* parentMenu = menus_.value(QString::fromLatin1(row.under));
        QAction* action = nullptr;
        if (row.flags & Menu) {
            QMenu* m = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
            m->setObjectName(name);
            menus_.insert(name, m);
            action = m->menuAction();
        } else if (caption == QStringLiteral("-")) {
            action = parentMenu->addSeparator();
        } else {
            action = parentMenu->addAction(caption);
            const QString itemName = name;
            connect(action, &QAction::triggered, this, [this, itemName] { runMenuItem(itemName); });
        }
        action->setObjectName(name);
        // Checkable has to be set before the tick, which only a checkable action can carry.
        // Ticking here runs no command, since commands hang on triggered, which setChecked() does
        // not emit.
        action->setCheckable(row.flags & Checkable);
        action->setChecked(row.flags & Checked);
        action->setEnabled(!(row.flags & Disabled));
        actions_.insert(name, action);
    }
    connect(menus_.value(QStringLiteral("WindowList")), &QMenu::aboutToShow, this,
            &Main::fillWindowList);
    connect(menus_.value(QStringLiteral("RecentFiles")), &QMenu::aboutToShow, this,
            &Main::fillRecentFiles);
}

namespace {
// Whether the picture's ink stands out from the colour behind it: the mean lightness of its
// opaque pixels far enough from the background's.
bool readsOn(const QIcon& icon, const QColor& background) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    qreal sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() > 160) {
                sum += c.lightnessF();
                ++count;
            }
        }
    }
    return count > 0 && std::abs(sum / count - background.lightnessF()) > 0.25;
}

QIcon pictureOf(const ToolRow& row, const QPalette& palette) {
    // The desktop's own picture where its theme has one; else ours, its ink in the palette's
    // colour for the text of buttons (so that it reads on a dark palette as on a light one).
    const QString theme = QString::fromLatin1(row.theme);
    if (QIcon::hasThemeIcon(theme)) {
        QIcon themed = QIcon::fromTheme(theme);
        if (readsOn(themed, palette.color(QPalette::Button))) {
            return themed;
        }
        // (A theme's dark picture on a dark palette, which nearly vanishes.)
    }
    // A picture that cannot be opened gives an empty icon; the action keeps its text and tooltip.
    QFile file(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(row.picture)));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray svg = file.readAll();
    const QByteArray ink = palette.color(QPalette::ButtonText).name().toLatin1();
    // The quotes belong to the search: "#333" is replaced only as a complete attribute value, so a
    // longer colour such as "#333333" is left alone. A new picture must use one of these four
    // inks, in double quotes, to follow the palette.
    for (const char* dark : {"#202020", "#333", "#444", "#555"}) {
        svg.replace(QByteArray("\"") + dark + '"', '"' + ink + '"');
    }
    QIcon icon;
    // Drawn once per size, so that the icon has a sharp picture for each rather than a scaled one.
    // Every pass needs its own buffer, because reading leaves the position at the end. A size that
    // fails to read is left out.
    for (const int side : {16, 24, 32, 48}) {
        QBuffer buffer(&svg);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(QSize(side, side));
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}
}  // namespace

// Looks the actions up by key, so a palette or style change that arrives before the toolbar is
// built finds none and does nothing.
void Main::repaintToolbarPictures() {
    for (const ToolRow& row : kToolbar) {
        if (QAction* action = row.key ? actions_.value(QString::fromLatin1(row.key)) : nullptr) {
            action->setIcon(pictureOf(row, palette()));
        }
    }
}

// The ink is drawn into the pictures when they are loaded, so a new palette shows only after they
// are made again. A new style is treated alike, as it can bring another palette with it.
void Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        repaintToolbarPictures();
    }
}

void Main::buildToolbar() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // 360 twips are a quarter of an inch, 24 pixels at 96 dpi, so there the lower bound of 26
    // decides and leaves room around the 16-pixel pictures.
    Toolbar1->setFixedHeight(std::max(twips::toPixels(360, this), 26));
    // Otherwise a right click would go on to the main window, whose standard menu offers to hide
    // the toolbar.
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const ToolRow& row : kToolbar) {
        if (!row.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString tip = QString::fromUtf8(row.tooltip);
        // The text is what screen readers say for the picture-only button.
        QAction* action = Toolbar1->addAction(pictureOf(row, palette()), tip);
        action->setObjectName(QString::fromLatin1(row.key));
        action->setToolTip(tip);
        action->setCheckable(row.toggle);
        actions_.insert(action->objectName(), action);
        if (row.toggle) {
            // A screen reader's toggle flips the action without triggering it, so without its
            // command; a click flips it and then triggers it. A flip that the program did not
            // make and that no trigger follows runs the command as the click would.
            connect(action, &QAction::toggled, this, [this, action] {
                if (settingCommandState_) {
                    return;
                }
                // On a click, toggled comes first and stores the action, then triggered reaches
                // onToolbarClick(), which clears it, so the delayed check finds nothing to do.
                // With a flip that has no trigger the action is still stored when the event loop
                // comes round, and the command runs then. In both cases it runs once.
                untriggeredToggle_ = action;
                QTimer::singleShot(0, this, [this, action] {
                    if (untriggeredToggle_ == action) {
                        onToolbarClick(action);
                    }
                });
            });
        }
    }
    connect(Toolbar1, &QToolBar::actionTriggered, this, &Main::onToolbarClick);
}

void Main::buildPanels() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // From left to right: document list, document area, input support. The area alone has a
    // stretch factor, so it takes the width that a hidden side panel frees. The tab strip goes
    // below all three.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);

    Picture2 = new QWidget(central);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedWidth(twips::toPixels(1905, this));
    panelTitle(Picture2, "Label1", kListTitle);
    DocumentList = new QListWidget(Picture2);
    DocumentList->setObjectName(QStringLiteral("DocumentList"));
    DocumentList->setAccessibleName(kListTitle);
    DocumentList->move(twips::toPixels(120, this), twips::toPixels(240, this));
    DocumentList->setFixedWidth(twips::toPixels(1575, this));
    // The lists inside the side panels are placed by hand, not by a layout; eventFilter() adjusts
    // their height whenever the panel is resized.
    Picture2->installEventFilter(this);
    Picture2->hide();

    Picture3 = new QWidget(central);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFixedWidth(twips::toPixels(2010, this));
    QLabel* supportTitle = panelTitle(Picture3, "Label2", kSupportTitle);
    NList = new QComboBox(Picture3);
    NList->setObjectName(QStringLiteral("NList"));
    NList->setEditable(true);
    // Its text names the language folder: only the three languages can be chosen, and typing
    // neither adds an item nor starts a scan.
    NList->lineEdit()->setReadOnly(true);
    NList->setInsertPolicy(QComboBox::NoInsert);
    NList->addItems(kLanguages);
    NList->setGeometry(twips::toRect(Picture3, 120, 240, 1695, 315));
    NList->setAccessibleName(kLanguageBoxName);
    // Linux screen readers name a combo box by its text and its label.
    supportTitle->setBuddy(NList);
    NCommand = new QListWidget(Picture3);
    NCommand->setObjectName(QStringLiteral("NCommand"));
    NCommand->setAccessibleName(kSnippetListName);
    NCommand->move(twips::toPixels(120, this), twips::toPixels(600, this));
    NCommand->setFixedWidth(twips::toPixels(1695, this));
    Picture3->installEventFilter(this);
    Picture3->hide();

    middle->addWidget(Picture2);
    middle->addWidget(frame_, 1);
    middle->addWidget(Picture3);
    outer->addLayout(middle, 1);

    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(twips::toPixels(495, this));
    TabList = new QTabBar(Picture1);
    TabList->setObjectName(QStringLiteral("TabList"));
    TabList->setShape(QTabBar::RoundedSouth);
    TabList->setExpanding(false);
    TabList->setUsesScrollButtons(true);
    TabList->setDrawBase(false);
    // The width is only a start value; resizeEvent() sets the real one, as Picture1 has no layout
    // to do it.
    TabList->setGeometry(0, 0, width(), twips::toPixels(375, this));
    outer->addWidget(Picture1);

    setCentralWidget(central);
}

void Main::buildFocusKeys() {
    // Keys of the window, as in other desktop editors: Tab in the text types a tab, so these are
    // the way from the text to the panels by keyboard. The menus keep no shortcuts.
    for (const bool forward : {true, false}) {
        auto* key = new QShortcut(
            forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this,
                [this, forward] { moveFocusAcrossPanels(forward); });
    }
}

// Builds a ring of the stops that can take the focus now, finds the one that holds it and moves
// one place on or back. The ring is made anew on each press, since documents and panels come and
// go; with nothing to go to, the key does nothing.
void Main::moveFocusAcrossPanels(bool forward) {
    struct Stop {
        QWidget* area;    // the focus is at this stop when it is in here
        QWidget* target;  // where the focus goes
    };
    QList<Stop> ring;
    if (TextForm* form = activeDocument()) {
        ring.append(Stop{frame_, form->TextErea});
    }
    if (Picture2->isVisible()) {
        ring.append(Stop{Picture2, DocumentList});
    }
    if (Picture3->isVisible()) {
        // An empty snippet list would leave the user with nothing to act on, so the language box
        // takes the focus instead.
        QWidget* snippets = NCommand->count() > 0 ? static_cast<QWidget*>(NCommand) : NList;
        ring.append(Stop{Picture3, snippets});
    }
    if (ring.isEmpty()) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    // The three areas are siblings, so the focus lies in one of them at most and the loop needs no
    // early exit.
    for (qsizetype i = 0; i < ring.size(); ++i) {
        if (focus && (focus == ring[i].area || ring[i].area->isAncestorOf(focus))) {
            at = i;
        }
    }
    const qsizetype size = ring.size();
    // Adding size keeps the way back from going negative: of three stops, back from 0 gives (0 - 1
    // + 3) % 3 = 2. If the focus is at no stop, forward starts at the first and back at the last.
    // With one stop the result is that same stop, yet the focus can still move inside it, for
    // example from the language box to the snippet list.
    const qsizetype next =
        at < 0 ? (forward ? 0 : size - 1) : (at + (forward ? 1 : -1) + size) % size;
    QWidget* target = ring[next].target;
    // The snippet list is reached on an item, so that the arrows and Enter act at once. (The
    // document list's row is the active document's already: choosing one would switch.)
    if (target == NCommand && NCommand->currentRow() < 0) {
        NCommand->setCurrentRow(0);
    }
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Puts the window into the state without documents and then opens a new one. NewDocument() has to
// come last: selecting a document's row shows the menus and enables the commands through
// onDocumentRowSelected(), and the lines above would undo that.
void Main::startUp() {
    registry_->clear();
    NCommand->clear();
    // The title is not one of the items; it can be shown because the box is editable, and the
    // read-only line edit stops typing but not the program.
    NList->setEditText(kSupportTitle);
    setPanel(1, kNoValue);
    setPanel(2, kPanel2Start);
    setPanel(3, kPanel3Start);
    for (const QString& name : kDocumentMenus) {
        setMenuShown(name, false);
    }
    setCommandEnabled(QStringLiteral("WindowList"), false);
    ToolControl::SetCommandState(*this, 0);
    FileControl::NewDocument(*this);
}

QString Main::clockText(const QDateTime& time) {
    // The locale's short date (the system's, unless the program chose another).
    return QLocale().toString(time.date(), QLocale::ShortFormat) + u' ' +
           time.time().toString(QStringLiteral("HH:mm:ss"));
}

void Main::tick() {
    setPanel(4, clockText(clock_.now()));
}

// All in twips, with whole-number division. The start width of 8835 gives 8835 - 200 = 8635 for
// the tab strip and 8835 / 2 + 400 = 4417 + 400 = 4817 for panel 5.
Main::Widths Main::layoutWidths(int outerWidthTwips) {
    return {outerWidthTwips - 200, outerWidthTwips / 2 + 400};
}

void Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Measured with the window's frame, not by the inner width that the event carries.
    const Widths widths = layoutWidths(twips::fromPixels(frameGeometry().width(), this));
    TabList->resize(twips::toPixels(widths.tabList, this), TabList->height());
    Bar1->setPanelWidth(5, widths.panel5);
}

// Gives a side panel's list the panel's height less 300 twips, but not less than 0, which a very
// low panel would otherwise go below. A minimized window is skipped, so its lists keep their
// height. The event is only watched: it still goes on to the panel.
bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && !isMinimized()) {
        const auto fit = [this](QWidget* panel, QWidget* list) {
            list->setFixedHeight(
                std::max(0, twips::toPixels(twips::fromPixels(panel->height(), this) - 300, this)));
        };
        if (watched == Picture2) {
            fit(Picture2, DocumentList);
        } else if (watched == Picture3) {
            fit(Picture3, NCommand);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Asks in registration order and stops at the first refusal, so later documents are not asked.
// With no document open the answer is yes.
bool Main::confirmExit() {
    const QList<TextForm*> forms = registry_->documents();
    return std::all_of(forms.begin(), forms.end(),
                       [](TextForm* form) { return form->ConfirmClose(); });
}

// Takes nullptr to stop listening. The former object is disconnected first, so that it can no
// longer report here, and setting the same one twice does not show each failure twice.
void Main::setRecovery(Recovery* recovery) {
    if (recovery_) {
        disconnect(recovery_, nullptr, this, nullptr);
    }
    recovery_ = recovery;
    if (recovery) {
        connect(recovery, &Recovery::keepingFailed, this,
                [this](const QString& folder, const QString& reason) {
                    const QString said = kRecoveryDown.arg(folder, reason);
                    setPanel(5, said);
                    prompter_.message(this, kRecoveryDownWarning.arg(said),
                                      document_texts::kWarningTitle, Prompter::Icon::Exclamation,
                                      Prompter::Buttons::Ok);
                });
    }
}

void Main::fileFormatChanged() {
    FileFormat->refresh();
}

void Main::openDropped(const QStringList& paths) {
    for (const QString& path : paths) {
        FileControl::OpenPath(*this, path);
    }
}

void Main::dragEnterEvent(QDragEnterEvent* event) {
    if (!RichTextControl::DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void Main::dragMoveEvent(QDragMoveEvent* event) {
    if (!RichTextControl::DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

// A drop without files is left unaccepted, and nothing is opened.
void Main::dropEvent(QDropEvent* event) {
    const QStringList paths = RichTextControl::DroppedFiles(event->mimeData());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        openDropped(paths);
    }
}

void Main::flushRecovery() {
    for (TextForm* form : registry_->documents()) {
        form->FlushRecovery();
    }
}

void Main::closeEvent(QCloseEvent* event) {
    // Every document is asked before any closes; one refusal keeps them all open and registered.
    if (!confirmExit()) {
        event->ignore();
        return;
    }
    // The preview goes with the main window, its file with it.
    preview_->Close();
    // Taken once before the loop: unregistering takes documents out of the registry while the loop
    // runs.
    const QList<TextForm*> forms = registry_->documents();
    for (TextForm* form : forms) {
        form->Unregister();
        form->close();
    }
    event->accept();
}

// --- Workspace ---

TextForm* Main::activeDocument() const {
    // The current window, unlike the active one, remains known while another program has the
    // focus, so commands and panels still find their document then. The cast gives nullptr when
    // there is no window.
    return qobject_cast<TextForm*>(frame_->currentSubWindow());
}

void Main::setPanel(int number, const QString& text) {
    Bar1->setPanel(number, text);
}

QString Main::panel(int number) const {
    return Bar1->panel(number);
}

QAction* Main::command(const QString& name) const {
    return actions_.value(name);
}

QMenu* Main::menu(const QString& name) const {
    return menus_.value(name);
}

// As in the other functions that take a command name, an unknown name is ignored, and the matching
// queries answer false.
void Main::setCommandEnabled(const QString& name, bool enabled) {
    if (QAction* action = command(name)) {
        action->setEnabled(enabled);
    }
}

bool Main::isCommandEnabled(const QString& name) const {
    const QAction* action = command(name);
    return action && action->isEnabled();
}

void Main::setCommandChecked(const QString& name, bool checked) {
    if (QAction* action = command(name)) {
        // setChecked() emits toggled before it returns, so the flag is up exactly while the tool
        // button's handler runs. Without it a tick set by the program would look like a screen
        // reader's flip and run the command.
        settingCommandState_ = true;
        action->setChecked(checked);
        settingCommandState_ = false;
    }
}

bool Main::isCommandChecked(const QString& name) const {
    const QAction* action = command(name);
    return action && action->isChecked();
}

bool Main::isMenuShown(const QString& name) const {
    const QAction* action = command(name);
    return action && action->isVisible();
}

// Works for whole menus because buildMenus() enters a menu's own action under the menu's name;
// hiding that action takes the title off the menu bar.
void Main::setMenuShown(const QString& name, bool shown) {
    if (QAction* action = command(name)) {
        action->setVisible(shown);
    }
}

// The window is a QMdiSubWindow itself, so the area takes it as it is, without a wrapper, and
// becomes its parent. It is neither registered nor shown yet: registerDocument() and
// showDocument() do that.
TextForm* Main::createDocumentWindow() {
    auto* form = new TextForm(*this);
    form->setWindowIcon(windowIcon());
    frame_->addSubWindow(form);
    return form;
}

void Main::registerDocument(TextForm* form, const QString& key, const QString& caption) {
    registry_->add(form, key, caption);
}

// Compares whole captions with letter case counted, so "a.txt" and "A.txt" are different captions.
bool Main::captionInUse(const QString& caption) const {
    const QList<TextForm*> open = registry_->documents();
    return std::any_of(open.begin(), open.end(),
                       [&](const TextForm* form) { return form->Caption() == caption; });
}

// Showing may already activate the window, in which case focusDocument() returns at once.
void Main::showDocument(TextForm* form) {
    form->showMaximized();
    focusDocument(form);
}

void Main::renameDocument(TextForm* form, const QString& caption) {
    registry_->rename(form, caption);
    // Panel 1 belongs to the active document, so renaming one in the background changes only its
    // entries in the registry.
    if (form == activeDocument()) {
        setPanel(1, caption);
    }
}

void Main::selectDocument(TextForm* form) {
    registry_->select(form);
}

// The closing document can still be the current window at this point, which is why its key is
// compared before anything is selected again.
void Main::unregisterDocument(const QString& key) {
    registry_->remove(key);
    // Removal selects the closing document's rows; a document that stays active is selected
    // again, as no activation will follow for it.
    if (TextForm* active = activeDocument(); active && active->Tag() != key) {
        registry_->select(active);
    }
    setCommandChecked(QStringLiteral("Locks"), false);
    for (const char* button : {"ToolBold", "ToolItalic", "ToolUnderLine"}) {
        setCommandChecked(QString::fromLatin1(button), false);
    }
    // The counterpart of onDocumentRowSelected(): whatever is shown or enabled there has to be
    // hidden or disabled here, or it would stay usable without a document.
    if (registry_->isEmpty()) {
        for (const QString& name : kDocumentMenus) {
            setMenuShown(name, false);
        }
        for (const char* name : {"WindowList", "BJ", "HtmlView"}) {
            setCommandEnabled(QString::fromLatin1(name), false);
        }
        ToolControl::SetCommandState(*this, 0);
    }
}

// --- Activation and the selection chain ---

void Main::onSubWindowActivated(QMdiSubWindow* window) {
    if (auto* form = qobject_cast<TextForm*>(window)) {
        form->Activate();
    }
    FileFormat->refresh();
}

// The early return ends a circle: activating a window selects its tab and row, and the registry's
// focus hook leads back here with a window that is active by then.
void Main::focusDocument(TextForm* form) {
    if (!form || form == frame_->activeSubWindow()) {
        return;
    }
    frame_->setActiveSubWindow(form);
    form->TextErea->setFocus();
}

// Called by the registry for each selected row, not only for the first document. Every step sets a
// fixed state, so repeating it changes nothing.
void Main::onDocumentRowSelected() {
    for (const QString& name : kDocumentMenus) {
        setMenuShown(name, true);
    }
    setCommandEnabled(QStringLiteral("WindowList"), true);
    ToolControl::SetCommandState(*this, 1);
    setCommandEnabled(QStringLiteral("BJ"), true);
    setCommandEnabled(QStringLiteral("HtmlView"), true);
}

// Filled anew each time the menu opens, so titles, order and the tick need no upkeep in between.
// clear() also deletes the former entries, which belong to the menu.
void Main::fillWindowList() {
    QMenu* list = menu(QStringLiteral("WindowList"));
    list->clear();
    const QMdiSubWindow* active = frame_->activeSubWindow();
    for (QMdiSubWindow* window : frame_->subWindowList(QMdiArea::CreationOrder)) {
        QAction* entry = list->addAction(window->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(window == active);
        // An entry lives on until the menu is opened again, perhaps longer than its window. The
        // QPointer turns null when the window is deleted, and the entry then does nothing.
        connect(entry, &QAction::triggered, this, [this, window = QPointer(window)] {
            if (auto* form = qobject_cast<TextForm*>(window.data())) {
                focusDocument(form);
            }
        });
    }
}

void Main::fillRecentFiles() {
    QMenu* list = menu(QStringLiteral("RecentFiles"));
    list->clear();
    const QStringList files = recent_.list();
    // The file name and the folder go in through one arg() call with two values, so a name that
    // itself contains "%3" is not taken for a place to fill. The tenth file gets (9 + 1) % 10 = 0
    // as its access key.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        // 1 to 9, then 0, as access keys.
        QAction* entry = list->addAction(
            QStringLiteral("&%1 %2 (%3)")
                .arg((i + 1) % 10)
                .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
        entry->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
        // The path is copied into the handler, because the list it comes from is gone when the
        // entry is clicked.
        connect(entry, &QAction::triggered, this, [this, file = files[i]] { openRecent(file); });
    }
    if (files.isEmpty()) {
        list->addAction(kNoRecentFiles)->setEnabled(false);
    }
    list->addSeparator();
    QAction* clear = list->addAction(kClearRecentFiles);
    clear->setObjectName(QStringLiteral("ClearRecentFiles"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        recent_.clear();
        setPanel(5, kRecentFilesCleared);
    });
}

// The file is looked for at the click, since it may have been moved or deleted after it was
// listed. A missing one leaves the list, is reported, and is not passed on to be opened.
void Main::openRecent(const QString& file) {
    if (!QFileInfo::exists(file)) {
        recent_.remove(file);
        prompter_.message(this, kRecentFileMissing.arg(QDir::toNativeSeparators(file)),
                          document_texts::kWarningTitle, Prompter::Icon::Exclamation,
                          Prompter::Buttons::Ok);
        return;
    }
    FileControl::OpenPath(*this, file);
}

void Main::noteRecentFile(const QString& file) {
    recent_.add(file);
}

// --- Routing ---

void Main::bind(const QString& name, Command command) {
    commands_.insert(name, std::move(command));
}

void Main::runGuarded(const Command& command) {
    // A name that was never bound yields an empty command, so clicking its menu item does nothing.
    if (!command) {
        return;
    }
    // A failing command is abandoned here, without a message, and the application goes on.
    try {
        command();
    } catch (...) {
    }
}

// For example, a click on the unticked Locks ticks it, this takes the tick off, and the command
// finds the state from before the click and decides the new one. If the command fails before
// setting it, the old state stays. setChecked() does not trigger the action, so this does not call
// itself.
void Main::runMenuItem(const QString& name) {
    // A menu item's check mark is its command's to flip: undo the flip of the click first.
    if (QAction* action = command(name); action && action->isCheckable()) {
        action->setChecked(!action->isChecked());
    }
    runGuarded(commands_.value(name));
}

void Main::onToolbarClick(QAction* button) {
    // Cleared before anything else, also for a button without a command, so that the delayed check
    // in buildToolbar() does not run the click a second time.
    untriggeredToggle_ = nullptr;
    const QString key = button ? button->objectName() : QString();
    if (key.isEmpty() || !commands_.contains(key)) {
        return;
    }
    // A push button is shown released again by Qt once the click ends, also after a failed
    // command; a toggle keeps the state its click or its command gave it.
    runGuarded(commands_.value(key));
}
