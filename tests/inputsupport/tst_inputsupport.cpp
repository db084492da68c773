/*
 * Checks the input-support panel, from showing it and listing a language's snippet files to
 * putting a snippet into the editor. init() gives each test a fresh template folder, and the panel
 * tests build a MainFixture with a window, an editor and a prompter that records beeps and
 * questions. Choosing a language starts a listing that advances one file per Tick(), so tests that
 * stop the timer can look between steps. The template root must be set before the scan or
 * insertion, or the files of init() are not the ones read. Other tests cover data lookup, shipped
 * templates and screen-reader access.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include "../support/Bytes.h"
#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "files/encoding/TextEncoding.h"
#include "inputsupport/InputSupport.h"
#include "platform/DataFiles.h"

namespace {

// Keeps the row order, so comparing the result checks the sorting as well as the contents.
QStringList items(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        result << list->item(i)->text();
    }
    return result;
}
}  // namespace

class TestInputSupport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void panelCommandShowsAndHides();
    void scanListsOneFilePerTick();
    void anotherLanguageStartsAnewListing();
    void realTimerScansTheFolder();
    void listingIsInFolderOrder();
    void enterClickAndActivationInsert();
    void insert_data();
    void insert();
    void insertWithoutDocumentBeeps();
    void shippedTemplatesAreThere();
    void dataIsFoundBesideOrInstalled();
    void languageBoxOffersItsThreeOnly();
    void screenReaderNamesAndTogglesThePanel();

private:
    // Acts out a user's choice. In Qt, setCurrentText() does not emit activated(), so the signal
    // is sent by hand with the index of the language. On return the old rows are gone and no tick
    // has been made yet.
    void choose(MainFixture& f, const QString& language) {
        f.m().NList->setCurrentText(language);
        emit f.m().NList->activated(f.m().NList->findText(language));
        // The real timer would tick on its own; the tests tick by hand.
        f.m().NS->stop();
    }
    // Replaced by init(). Destroying the old QTemporaryDir deletes its folder, so files added by
    // one test or data row cannot reach the next.
    std::unique_ptr<QTemporaryDir> root;
};

// Qt Test calls this before each test function and each data row. HTML gets three files that must
// be listed and three entries that must not: a wrong extension, a hidden file and a folder whose
// name ends in .txt. Perl has a single snippet. PHP has no folder, which the missing-folder check
// and the ordering test rely on.
void TestInputSupport::init() {
    root = std::make_unique<QTemporaryDir>();
    writeBytes(root->filePath("HTML/table.txt"), "<table>\r\n</table>\r\n");
    writeBytes(root->filePath("HTML/link.txt"), "<a href=\"\"></a>");
    writeBytes(root->filePath("HTML/multi.part.txt"), "x");
    writeBytes(root->filePath("HTML/notes.dat"), "not a snippet");
    writeBytes(root->filePath("HTML/.hidden.txt"), "hidden");
    QDir().mkpath(root->filePath("HTML/folder.txt"));
    writeBytes(root->filePath("Perl/cgi.txt"), "#!/usr/bin/perl");
}

// The panel is shown by the command and hidden by the toolbar button. Both check marks are read
// after each step, because either route must update the other.
void TestInputSupport::panelCommandShowsAndHides() {
    MainFixture f;
    f.choose("Sien");
    QVERIFY(f.checked("Sien"));
    QVERIFY(f.checked("ToolSien"));
    QVERIFY(f.m().Picture3->isVisible());
    QCOMPARE(f.panel(5), QString("入力支援を表示しました。"));
    f.clickTool("ToolSien");
    QVERIFY(!f.checked("Sien"));
    QVERIFY(!f.checked("ToolSien"));
    QVERIFY(!f.m().Picture3->isVisible());
    QCOMPARE(f.panel(5), QString("入力支援を非表示にしました。"));
}

void TestInputSupport::scanListsOneFilePerTick() {
    MainFixture f;
    InputSupport& support = f.m().inputSupport();
    support.setTemplateRoot(root->path());
    // This leftover row shows that choosing a language empties the list at once, before the first
    // tick.
    f.m().NCommand->addItem("stale");
    choose(f, "HTML");
    QVERIFY(f.m().NCommand->count() == 0);
    for (int tick = 1; tick <= 3; ++tick) {
        support.Tick();
        QCOMPARE(support.ScanCounter, tick);
        QCOMPARE(f.m().NCommand->count(), tick);
    }
    // "multi.part.txt" appears as "multi": the listed name ends at the first dot.
    QCOMPARE(items(f.m().NCommand), (QStringList{"link", "multi", "table"}));
    // choose() stopped the timer, so it is restarted here; otherwise the isActive() check below
    // would pass even if Tick() did not stop it. Three ticks listed the three files, and the
    // fourth finds none left, resets the counter to 0 and stops the timer.
    f.m().NS->start();
    support.Tick();
    QCOMPARE(support.ScanCounter, 0);
    QVERIFY(!f.m().NS->isActive());
    // A missing folder stops at the first tick.
    choose(f, "PHP");
    support.Tick();
    QCOMPARE(support.ScanCounter, 0);
    QCOMPARE(f.m().NCommand->count(), 0);
}

void TestInputSupport::anotherLanguageStartsAnewListing() {
    MainFixture f;
    InputSupport& support = f.m().inputSupport();
    support.setTemplateRoot(root->path());
    choose(f, "HTML");
    support.Tick();
    QCOMPARE(items(f.m().NCommand), QStringList{"link"});
    // Chosen while HTML's listing is under way: only Perl's snippets are listed, each of which
    // can be inserted.
    choose(f, "Perl");
    QCOMPARE(f.m().NCommand->count(), 0);
    support.Tick();
    // Perl has one file, so the first tick lists it and this one ends the listing. If the HTML
    // scan had carried on, "multi" and "table" would turn up in the list.
    support.Tick();
    QCOMPARE(items(f.m().NCommand), QStringList{"cgi"});
    QCOMPARE(support.ScanCounter, 0);
    f.m().NCommand->setCurrentRow(0);
    emit f.m().NCommand->itemActivated(f.m().NCommand->item(0));
    QCOMPARE(f.editor()->Text(), QString("#!/usr/bin/perl\r\n"));
}

void TestInputSupport::realTimerScansTheFolder() {
    MainFixture f;
    f.m().inputSupport().setTemplateRoot(root->path());
    // Done without choose(), which would stop the timer this test depends on. Index 0 is HTML.
    f.m().NList->setCurrentText("HTML");
    emit f.m().NList->activated(0);
    QVERIFY(f.m().NS->isActive());
    // Runs the event loop while waiting, so the timer can fire. The timer stopping itself marks
    // the end of the listing.
    QTRY_VERIFY(!f.m().NS->isActive());
    QCOMPARE(f.m().NCommand->count(), 3);
}

void TestInputSupport::listingIsInFolderOrder() {
    // As a folder listing shows them: by name, case aside, numbers by value, Latin letters
    // before kana before kanji; the same in every locale.
    const QStringList names{"table", "H2", "h10", "Zeta", "alpha", "ひらがな", "漢字", "カタカナ"};
    for (const QString& name : names) {
        writeBytes(root->filePath("PHP/" + name + ".txt"), "x");
    }
    // H2 precedes h10 because 2 is less than 10, although a plain character comparison would put
    // '1' first. The katakana name precedes the hiragana one because ka comes before hi, whereas
    // code point order would reverse them.
    const QStringList expected{"alpha", "H2",       "h10",      "table",
                               "Zeta",  "カタカナ", "ひらがな", "漢字"};
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::Japanese), QLocale(QLocale::Swedish)}) {
        // Set before the fixture is built, so that a locale picked up during construction is
        // covered too.
        QLocale::setDefault(locale);
        MainFixture f;
        f.m().inputSupport().setTemplateRoot(root->path());
        choose(f, "PHP");
        // Eight names take eight ticks and a ninth ends the listing, hence the <=.
        for (int tick = 0; tick <= names.size(); ++tick) {
            f.m().inputSupport().Tick();
        }
        QCOMPARE(items(f.m().NCommand), expected);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

void TestInputSupport::enterClickAndActivationInsert() {
    // A fourth HTML snippet beside the three of init(), so the five ticks below list four files
    // and finish.
    writeBytes(root->filePath("HTML/br.txt"), "<br>");
    MainFixture f;
    f.m().inputSupport().setTemplateRoot(root->path());
    f.choose("Sien");
    choose(f, "HTML");
    for (int tick = 0; tick < 5; ++tick) {
        f.m().inputSupport().Tick();
    }
    QListWidget* list = f.m().NCommand;
    QListWidgetItem* br = list->findItems("br", Qt::MatchExactly).value(0);
    QVERIFY(br);
    list->setCurrentItem(br);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.editor()->Text(), QString("<br>\r\n"));
    // Qt reports the keypad's Enter as a different key from Return, so both are tried. The second
    // copy lands behind the first because the caret ends after the inserted text.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.editor()->Text(), QString("<br>\r\n<br>\r\n"));
    // A single click chooses, a double click inserts once.
    const QPoint centre = list->visualItemRect(br).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(f.editor()->Text().count("<br>"), 2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(f.editor()->Text().count("<br>"), 3);
    // The list's activation, as a screen reader gives it.
    emit list->itemActivated(br);
    QCOMPARE(f.editor()->Text().count("<br>"), 4);
}

// Inserted lines are expected to end in CR LF, the last one included. A lone CR becomes CR LF and
// a missing final break is added, but an existing one is not doubled. An empty file inserts
// nothing.
void TestInputSupport::insert_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("three lines, no final break") << QByteArray("a\r\nb\r\nc") << "a\r\nb\r\nc\r\n";
    QTest::newRow("final break") << QByteArray("a\r\n") << "a\r\n";
    QTest::newRow("cr alone") << QByteArray("a\rb") << "a\r\nb\r\n";
    QTest::newRow("empty") << QByteArray() << "";
    // In Shift_JIS, 表 and ソ end in byte 0x5C, the backslash, so this row would catch bytes being
    // treated as single characters before decoding.
    QStringEncoder sjis("Shift_JIS");
    QTest::newRow("shift_jis") << QByteArray(sjis.encode(QStringLiteral("表示\r\nソース")))
                               << QStringLiteral("表示\r\nソース\r\n");
}

// The ten digits are selected, so the snippet must replace them and leave " tail". In the first
// row the text becomes "a\r\nb\r\nc\r\n tail" with the caret at 9, CR and LF counting one each. No
// listing is needed: Insert() takes the file name without ".txt".
void TestInputSupport::insert() {
    QFETCH(QByteArray, file);
    writeBytes(root->filePath("HTML/snippet.txt"), file);
    MainFixture f;
    f.m().inputSupport().setTemplateRoot(root->path());
    f.m().NList->setCurrentText("HTML");
    f.editor()->SetText("0123456789 tail");
    f.editor()->SetSelStart(0);
    f.editor()->SetSelLength(10);
    // Both are set by hand after SetText(), so that the change mark read below can be put down to
    // Insert().
    f.active()->textShen = f.editor()->Text();
    f.active()->TextChange = "なし";
    f.m().inputSupport().Insert("snippet");
    QFETCH(QString, inserted);
    QCOMPARE(f.editor()->Text(), (inserted.isEmpty() ? QString("0123456789") : inserted) + " tail");
    // The caret ends after the inserted text; with nothing inserted the selection stays.
    QCOMPARE(f.editor()->SelStart(), inserted.isEmpty() ? 0 : int(inserted.size()));
    QCOMPARE(f.editor()->SelLength(), inserted.isEmpty() ? 10 : 0);
    QCOMPARE(f.panel(2), inserted.isEmpty() ? QString("変更:なし") : QString("変更:あり"));
}

void TestInputSupport::insertWithoutDocumentBeeps() {
    MainFixture f;
    f.m().inputSupport().setTemplateRoot(root->path());
    f.m().NList->setCurrentText("HTML");
    f.active()->close();
    f.m().inputSupport().Insert("table");
    QCOMPARE(f.prompter.beeps, 1);
    // A name that has no file says so.
    f.choose("NewPages");
    f.m().inputSupport().Insert("missing");
    QCOMPARE(f.prompter.asked.last().title, QString("警告"));
    QCOMPARE(f.editor()->Text(), QString());
}

void TestInputSupport::dataIsFoundBesideOrInstalled() {
    // A build keeps the data beside the program; an install in the data folder, found from the
    // program's own folder.
    QTemporaryDir prefix;
    const QString program = prefix.filePath("lib/zephalt");
    // cleanPath() resolves the steps that climb out of the program folder. The next check makes
    // sure the result stays under the prefix, so the folders created below remain in the temporary
    // directory, and that it is a different place from the program's own folder.
    const QString data = QDir::cleanPath(program + "/" ZEPHALT_DATA_FROM_PROGRAM);
    QVERIFY(data.startsWith(prefix.path()) && !data.startsWith(program));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(data + "/template/HTML"));
    QCOMPARE(datafiles::locate(program, "template"), data + "/template");
    // With the file in neither place, the path beside the program comes back, so a returned path
    // does not prove that the file exists.
    QCOMPARE(datafiles::locate(program, "Readme.txt"), program + "/Readme.txt");  // nowhere
    // Now both places have the folder, and the one beside the program wins.
    QVERIFY(QDir().mkpath(program + "/template"));
    QCOMPARE(datafiles::locate(program, "template"), program + "/template");
}

// Reads the program's own templates, not the folder made by init(). Each file must decode without
// damage to more than blank text; the language or file name is printed on failure.
void TestInputSupport::shippedTemplatesAreThere() {
    for (const char* language : {"HTML", "Perl", "PHP"}) {
        const QDir folder(QDir(InputSupport::defaultTemplateRoot()).filePath(language));
        const QStringList files = folder.entryList({"*.txt"}, QDir::Files);
        QVERIFY2(files.size() >= 10, language);
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const encoding::Decoded d = encoding::decode(file.readAll());
            QVERIFY2(!d.damaged && !d.text.trimmed().isEmpty(), qPrintable(name));
        }
    }
}

// Until a language is chosen the box shows the panel's title, which is not one of its three items.
// Typing an unknown name and pressing Return must neither add an item nor start a listing.
void TestInputSupport::languageBoxOffersItsThreeOnly() {
    MainFixture f;
    f.choose("Sien");
    QComboBox* list = f.m().NList;
    QCOMPARE(list->currentText(), QString("入力支援"));
    list->setFocus();
    QTest::keyClicks(list, "Ruby");
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentText(), QString("入力支援"));
    QVERIFY(!f.m().NS->isActive());
    QCOMPARE(f.m().NCommand->count(), 0);
    // A click on an item of its list still chooses the language.
    list->showPopup();
    auto* view = list->view();
    // Row 1 is Perl. visualRect() gives viewport coordinates, so the click below goes to the
    // viewport and not to the view.
    const QRect perl = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, perl.center());
    QCOMPARE(list->currentText(), QString("Perl"));
    QVERIFY(f.m().NS->isActive());
    f.m().NS->stop();
}

void TestInputSupport::screenReaderNamesAndTogglesThePanel() {
    MainFixture f;
    // Gives an empty string for an object without an accessible interface, so the comparison fails
    // and no null pointer is used.
    const auto name = [](QObject* o) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    // A combo box is named by its text and by the label it is the buddy of.
    QAccessibleInterface* languages = QAccessible::queryAccessibleInterface(f.m().NList);
    QCOMPARE(name(f.m().NList), QString("入力支援"));
    const auto labels = languages->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.constFirst().first->text(QAccessible::Name), QString("入力支援"));
    QCOMPARE(name(f.m().NCommand), QString("入力支援のテンプレート"));
    QCOMPARE(name(f.m().DocumentList), QString("ドキュメントリスト"));
    // The toolbar button's toggle action shows and hides the panel as a click does.
    QWidget* button = f.m().Toolbar1->widgetForAction(f.m().command("ToolSien"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface && iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    for (const bool shown : {true, false}) {
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // Polled, since the panel may follow the action only after events have run. The command's
        // check mark and the button's own state must then agree with it.
        QTRY_COMPARE(f.m().Picture3->isVisible(), shown);
        QCOMPARE(f.checked("ToolSien"), shown);
        QCOMPARE(static_cast<QAbstractButton*>(button)->isChecked(), shown);
    }
}

ZEPHALT_TEST_MAIN(TestInputSupport)
#include "tst_inputsupport.moc"
