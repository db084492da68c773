#include "web/Viewer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include "platform/Twips.h"
#include "web/BrowserView.h"
#include "web/ViewControl.h"

namespace {
const QString kCaption = QStringLiteral(" HTMLプレビュー");
const QString kCaptionAfterTitle = QStringLiteral(" - HTMLプレビュー");
const QString kStatusLabel = QStringLiteral("ステータス：");
const QString kInitialState = QStringLiteral("State");
const QString kReView = QStringLiteral("再表示");
const QString kWebName = QStringLiteral("HTMLプレビュー");
}  // namespace

Viewer::Viewer(ViewControl& control, BrowserView& browser)
    : ToolWindow(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      control_(control),
      browser_(browser) {
    setObjectName(QStringLiteral("Viewer"));
    setWindowTitle(kCaption);
    // The editor's end is the main window's: this window never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setSizeGripEnabled(true);
    resize(twips::toPixels(9645, this), twips::toPixels(4545, this));

    Web = browser.widget();
    Web->setParent(this);
    Web->setObjectName(QStringLiteral("Web"));
    Web->setAccessibleName(kWebName);
    Web->setGeometry(twips::toRect(this, 120, 120, 4575, 3015));
    Label1 = new QLabel(kStatusLabel, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::toRect(this, 120, 3240, 975, 255));
    State = new QLineEdit(kInitialState, this);
    State->setObjectName(QStringLiteral("State"));
    State->setReadOnly(true);
    State->setAlignment(Qt::AlignCenter);
    State->setGeometry(twips::toRect(this, 1080, 3240, 2655, 270));
    State->setAccessibleName(kStatusLabel);
    Label1->setBuddy(State);
    ReView = new QPushButton(kReView, this);
    ReView->setObjectName(QStringLiteral("ReView"));
    ReView->setGeometry(twips::toRect(this, 3840, 3240, 855, 255));
    ReView->setAutoDefault(false);

    browser.StatusTextChange = [this](const QString& text) { State->setText(text); };
    browser.TitleChange = [this](const QString& title) {
        setWindowTitle(title + kCaptionAfterTitle);
    };
    connect(ReView, &QPushButton::clicked, this, [this] { control_.ReView(); });
    // Esc closes the window as it closes the other tool windows, also while the page has the
    // keyboard (the page would keep the key to itself).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void Viewer::closing() {
    browser_.StatusTextChange = nullptr;
    browser_.TitleChange = nullptr;
    control_.ViewerClosing();
}

void Viewer::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // Each length is set on its own; one that would be negative (a very small window) is skipped
    // and the others still follow the window.
    const QSize outer = frameGeometry().size();
    const int w = twips::fromPixels(outer.width(), this);
    const int h = twips::fromPixels(outer.height(), this);
    const auto px = [this](int length) { return twips::toPixels(length, this); };
    const auto apply = [](int length, const auto& set) {
        if (length >= 0) {
            set(length);
        }
    };
    apply(w - 350, [&](int v) { Web->resize(px(v), Web->height()); });
    apply(h - 1000, [&](int v) { Web->resize(Web->width(), px(v)); });
    apply(w - 2500, [&](int v) { State->resize(px(v), State->height()); });
    apply(h - 800, [&](int v) { State->move(State->x(), px(v)); });
    Label1->move(Label1->x(), State->y());
    ReView->move(ReView->x(), State->y());
    ReView->move(State->width() + px(1200), ReView->y());
}
