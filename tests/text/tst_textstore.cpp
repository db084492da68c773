// The text store and the walk over its lines, on documents built block by block, so that a few
// characters cross every kind of boundary: a group's separators, a long line's pieces, the
// document's ends.
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "../support/TestHome.h"
#include "text/LineGroups.h"
#include "text/LineWalk.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"
#include "text/TextStore.h"

namespace {

// A block as a test row describes it. build() makes one QTextBlock of it and expected() works out
// the lines from the same fields, so both have to read each field alike.
struct Block {
    QString text;  // U+2028 between the lines of a group
    // True when the block carries on the line of the block before it. It has to stay false in a
    // row's first block, where build() has no boundary to mark.
    bool continues = false;
    // Number of the block's first line, or -1 for none. It is kept as the user state, which Qt
    // also reports as -1 until one is set.
    int origin = -1;
    // How many lines, from the block's first, count on from the origin. It may be smaller than the
    // number of lines in the text.
    int groupSize = 1;
};

struct Fixture {
    bool grouped = true;
    QList<Block> blocks;
};

// The store holding the blocks, with a layout so that it reports its changes.
void build(TextStore* store, const Fixture& fixture) {
    store->setDocumentLayout(new QPlainTextDocumentLayout(store));
    store->setGrouped(fixture.grouped);
    QTextCursor cursor(store);
    for (qsizetype i = 0; i < fixture.blocks.size(); ++i) {
        const Block& block = fixture.blocks[i];
        // A new document already has one empty block, which the first entry fills. Inserting one
        // for it too would put an empty line ahead of all the others.
        if (i > 0) {
            cursor.insertBlock(paragraphs::marked(cursor.blockFormat(), block.continues));
        }
        // Qt keeps U+2028 inside the block and starts a new one only at line feeds and paragraph
        // separators, so each entry stays a single block.
        cursor.insertText(block.text);
        QTextBlock here = cursor.block();
        here.setUserState(block.origin);
        linegroups::setGroupSize(here, block.groupSize);
    }
}

struct Line {
    QString text;
    int origin;
    bool breakFollows;
    // Lets QCOMPARE compare whole lists of lines.
    bool operator==(const Line&) const = default;
};

// The lines as the blocks say they are: pieces joined, groups split, origins counted on.
QList<Line> expected(const Fixture& fixture) {
    QList<Line> lines;
    QString joining;
    // Kept outside the loop so that a line in pieces has the origin of its first piece, whatever
    // the later pieces say.
    int origin = -1;
    for (qsizetype i = 0; i < fixture.blocks.size(); ++i) {
        const Block& block = fixture.blocks[i];
        const QStringList parts =
            fixture.grouped ? block.text.split(QChar::LineSeparator) : QStringList{block.text};
        for (qsizetype n = 0; n < parts.size(); ++n) {
            // Only the first part of a continuing block belongs to a line already begun. Parts
            // after a separator are lines of their own and need an origin of their own.
            if (n > 0 || !block.continues) {
                origin = block.origin >= 0 && n < block.groupSize ? block.origin + int(n) : -1;
            }
            joining += parts[n];
            // Only a block's last part can run on into the next block; the parts before it end at
            // a separator.
            const bool nextContinues = n + 1 == parts.size() && i + 1 < fixture.blocks.size() &&
                                       fixture.blocks[i + 1].continues;
            if (!nextContinues) {
                const bool last = i + 1 == fixture.blocks.size() && n + 1 == parts.size();
                lines.append({joining, origin, !last});
                joining.clear();
            }
        }
    }
    return lines;
}

QList<Line> walked(const TextStore& store, LineWalk::Text mode, QTextBlock from = {}) {
    const QString raw = store.toRawText();
    QList<Line> lines;
    // In Raw mode the walk works on the string at this address, so raw has to outlive the loop.
    // The default, invalid block stands for a walk over the whole document.
    for (LineWalk line(store, from, mode, mode == LineWalk::Text::Raw ? &raw : nullptr);
         line.next();) {
        lines.append({line.text().toString(), line.origin(), line.breakFollows()});
    }
    return lines;
}

}  // namespace
Q_DECLARE_METATYPE(Fixture)

class TestTextStore : public QObject {
    Q_OBJECT
private slots:
    void walkGivesTheLines_data();
    void walkGivesTheLines();
    void indexesFollowBeforeTheReport();
};

void TestTextStore::walkGivesTheLines_data() {
    QTest::addColumn<Fixture>("fixture");
    const QChar sep = QChar::LineSeparator;
    QTest::newRow("groups of two and three")
        << Fixture{true,
                   {{QStringLiteral("ab%1cd").arg(sep), false, 0, 2},
                    {QStringLiteral("ef%1%1gh").arg(sep), false, 2, 3},
                    {QString(), false, 5, 1}}};
    // The three pieces make one line, "long line", with origin 2. The walk gives five lines with
    // origins 0 to 4.
    QTest::newRow("a line in pieces between groups")
        << Fixture{true,
                   {{QStringLiteral("a%1b").arg(sep), false, 0, 2},
                    {QStringLiteral("lon"), false, 2, 1},
                    {QStringLiteral("g l"), true, -1, 1},
                    {QStringLiteral("ine"), true, -1, 1},
                    {QStringLiteral("c%1d").arg(sep), false, 3, 2}}};
    // Lines: "xyz", an empty one, "q" and "rstu", with origins 0 to 3. The group begins with its
    // separator, so its first line is empty.
    QTest::newRow("pieces at both ends") << Fixture{true,
                                                    {{QStringLiteral("xy"), false, 0, 1},
                                                     {QStringLiteral("z"), true, -1, 1},
                                                     {QStringLiteral("%1q").arg(sep), false, 1, 2},
                                                     {QStringLiteral("rs"), false, 3, 1},
                                                     {QStringLiteral("tu"), true, -1, 1}}};
    // Origin 7 with a group size of 2 gives 7 and 8 to the first two lines and -1 to "c".
    QTest::newRow("edited: lines beyond a group's size have no origin") << Fixture{
        true, {{QStringLiteral("a%1b%1c").arg(sep), false, 7, 2}, {QString(), false, -1, 1}}};
    // The separator is ordinary text here, so the first block is one line of seven characters, and
    // "three" is the second line.
    QTest::newRow("not grouped: a U+2028 of the line's own")
        << Fixture{false,
                   {{QStringLiteral("one%1two").arg(sep), false, 0, 1},
                    {QStringLiteral("th"), false, 1, 1},
                    {QStringLiteral("ree"), true, -1, 1}}};
}

void TestTextStore::walkGivesTheLines() {
    QFETCH(Fixture, fixture);
    TextStore store;
    build(&store, fixture);
    const QList<Line> lines = expected(fixture);
    QCOMPARE(walked(store, LineWalk::Text::Copied), lines);
    QCOMPARE(walked(store, LineWalk::Text::Raw), lines);
    // Without text: the same origins and breaks.
    const QList<Line> counted = walked(store, LineWalk::Text::None);
    QCOMPARE(counted.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(counted[i].origin, lines[i].origin);
        QCOMPARE(counted[i].breakFollows, lines[i].breakFollows);
    }
    QCOMPARE(positions::paragraphCount(store), int(lines.size()));
    // Each line's start, found by its number: the program's text has the line there.
    const QString text = positions::text(store);
    int programStart = 0;
    for (int n = 0; n < int(lines.size()); ++n) {
        const int start = positions::paragraphStart(store, n);
        QCOMPARE(positions::paragraphOf(store, start), n);
        QCOMPARE(positions::toProgram(store, start), programStart);
        QCOMPARE(text.mid(programStart, lines[n].text.size()), lines[n].text);
        // The program's text has two characters for each line break, where the document has a
        // single position. For the first row the starts are 0, 4, 8, 12, 14 and 18.
        programStart += int(lines[n].text.size()) + 2;
    }
    // From any block: the lines from the first of its paragraph on.
    for (QTextBlock block = store.begin(); block.isValid(); block = block.next()) {
        // A block in the middle of a line leads back to that line's start. In the row with "long
        // line", starting from "ine" gives paragraph 2 and so the last three lines.
        const int first =
            positions::paragraphOf(store, paragraphs::paragraphStart(block).position());
        QCOMPARE(walked(store, LineWalk::Text::Copied, block), lines.mid(first));
    }
}

void TestTextStore::indexesFollowBeforeTheReport() {
    TextStore store;
    const QChar sep = QChar::LineSeparator;
    build(&store, {true,
                   {{QStringLiteral("a%1b").arg(sep), false, 0, 2},
                    {QStringLiteral("cd"), false, 2, 1},
                    {QStringLiteral("ef"), true, -1, 1}}});
    // Whoever hears of a change finds the indexes agreeing with the document.
    QStringList faults;
    // Connected after build(), so only the edits below are checked. Faults are collected because a
    // failing QCOMPARE in here would return from the lambda alone and let the test run on.
    connect(&store, &TextStore::linesChanged, this, [&] {
        int separators = 0;
        int pieces = 0;
        for (QTextBlock block = store.begin(); block.isValid(); block = block.next()) {
            separators += int(block.text().count(QChar::LineSeparator));
            pieces += paragraphs::continues(block) ? 1 : 0;
        }
        // The groups are counted by their separators, not by their lines: "a" and "b" in one block
        // count as 1.
        if (store.groups().count() != separators || store.pieces().count() != pieces) {
            faults << QStringLiteral("%1/%2 separators, %3/%4 pieces")
                          .arg(store.groups().count())
                          .arg(separators)
                          .arg(store.pieces().count())
                          .arg(pieces);
        }
    });
    QSignalSpy reports(&store, &TextStore::linesChanged);
    QTextCursor cursor(&store);
    cursor.setPosition(1);
    cursor.insertText(QString(sep));  // a line more in the group
    // With the separator just added, "ef" starts at position 8, so the character deleted before it
    // is the block boundary at 7.
    cursor.setPosition(8);
    cursor.deletePreviousChar();  // the boundary between the pieces
    QCOMPARE(store.pieces().count(), 0);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(paragraphs::marked(cursor.blockFormat(), true));
    cursor.insertText(QStringLiteral("gh"));
    // Undo and redo change the document without the cursor, and the indexes have to follow these
    // changes as well.
    store.undo();
    store.undo();
    store.redo();
    // Without this check the test would pass if no report came at all, since faults would then
    // stay empty.
    QVERIFY(reports.count() >= 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

ZEPHALT_TEST_MAIN(TestTextStore)
#include "tst_textstore.moc"
