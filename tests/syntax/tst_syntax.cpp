// The languages' colours: each case reads a few lines as a document would, a line at a time from
// the state the line before left, and names stretches of them with the style they must have.
#include <QTest>

#include "syntax/Syntax.h"

// Qt Test runs each slot as a test, and a slot with a _data partner once for each row the partner
// adds. The style cases come from the table in cases() and go through styles(); the test of the
// long line drives the highlighter itself, as it compares two readings of one text instead of
// named stretches.
class TstSyntax : public QObject {
    Q_OBJECT
private slots:
    void stylesOfLanguages_data();
    void stylesOfLanguages();
    void everyLanguageCompiles();
    void languageOfAFile_data();
    void languageOfAFile();
    void aLongMinifiedLineReadsInPieces();
};

using syntax::Language;
using syntax::Style;

namespace {

// One stretch of a line and the style that each of its characters must have.
struct Expect {
    int line;
    const char* text;  // its first occurrence in the line (after `after` characters)
    Style style;
    int after = 0;
};

// Expectations name lines by their index in `lines`, from 0; with `pieces` set that index counts
// pieces.
struct Case {
    const char* name;
    Language language;
    QStringList lines;
    QList<Expect> expects;
    bool pieces = false;  // the lines are pieces of one long line
};

// The style of every character of each line.
QList<QList<Style>> styles(const Case& c) {
    const syntax::Highlighter highlighter(c.language);
    QList<QList<Style>> all;
    // Each case starts afresh; from here on the state returned for one line is the only thing
    // handed to the next, which is how a comment or script stays open across lines.
    int state = syntax::Highlighter::kStart;
    for (qsizetype n = 0; n < c.lines.size(); ++n) {
        const QString& line = c.lines[n];
        QList<syntax::Span> spans;
        // Pieces before the last must not count as the end of a line: a JavaScript string left
        // open is closed by its line's end, but has to go on into the next piece.
        const bool endsLine = !c.pieces || n == c.lines.size() - 1;
        state = highlighter.colour(line, state, endsLine, &spans);
        // Characters that no span covers keep Normal, so an expectation of Normal means that the
        // highlighter left them alone.
        QList<Style> each(line.size(), Style::Normal);
        int last = 0;
        for (const syntax::Span& span : spans) {
            // In order, apart, inside the line, never Normal.
            if (span.start < last || span.length <= 0 || span.start + span.length > line.size() ||
                span.style == Style::Normal) {
                // The empty result fails the comparison of sizes in stylesOfLanguages(), so a bad
                // span fails the case even where no expectation looks at it.
                qWarning() << "bad span" << span.start << span.length << "in" << line;
                return {};
            }
            last = span.start + span.length;
            for (int i = span.start; i < last; ++i) {
                each[i] = span.style;
            }
        }
        all.append(each);
    }
    return all;
}

// The table is built once, on first use, and then stays the same, so an index stored in a test row
// still finds its case when the row runs.
const QList<Case>& cases() {
    static const QList<Case> all = {
        {"html tag, attribute, value, entity",
         Language::Html,
         {R"(<p class="x">a &amp; b</p>)"},
         {{0, "<p", Style::Tag},
          {0, "class", Style::Attribute},
          {0, R"("x")", Style::String},
          {0, ">", Style::Tag},
          {0, "a ", Style::Normal, 13},
          {0, "&amp;", Style::Entity},
          {0, "</p", Style::Tag}}},
        {"html comment over lines",
         Language::Html,
         {"<!-- start", "  end --> <b>"},
         {{0, "<!-- start", Style::Comment},
          {1, "end -->", Style::Comment},
          {1, "<b", Style::Tag}}},
        {"script inside a page, with a tag in a string",
         Language::Html,
         {R"(<script type="module">var s = "</b>"; // note)", "if (x) { y = 0x1F }</script><i>"},
         {{0, "<script", Style::Tag},
          {0, "type", Style::Attribute},
          {0, "var", Style::Keyword},
          {0, R"("</b>")", Style::String},
          {0, "// note", Style::Comment},
          {1, "if", Style::Keyword},
          {1, "0x1F", Style::Number},
          {1, "</script>", Style::Tag},
          {1, "<i", Style::Tag}}},
        {"style inside a page",
         Language::Html,
         {"<style>p { color: #fff; margin: 0 }</style><p>"},
         {{0, "p", Style::Tag, 7},
          {0, "color", Style::Attribute},
          {0, "#fff", Style::Number},
          {0, "0", Style::Number},
          {0, "</style>", Style::Tag},
          {0, "<p", Style::Tag, 30}}},
        {"php inside a page, its comment ending before ?>",
         Language::Php,
         {R"(<b><?php echo "Hi $name"; // x ?></b>)"},
         {{0, "<b", Style::Tag},
          {0, "<?php", Style::Markup},
          {0, "echo", Style::Keyword},
          {0, R"("Hi )", Style::String},
          {0, "$name", Style::Variable},
          {0, "// x ", Style::Comment},
          {0, "?>", Style::Markup},
          {0, "</b", Style::Tag}}},
        {"php inside an attribute, its keywords in any case",
         Language::Php,
         {R"(<a href="<?= $url ?>">)", "<?php IF ($class) { ECHO 1; }"},
         {{0, "<?=", Style::Markup},
          {0, "$url", Style::Variable},
          {0, "?>", Style::Markup},
          {0, "\"", Style::String, 20},
          {0, ">", Style::Tag, 21},
          {1, "IF", Style::Keyword},
          {1, "$class", Style::Variable},
          {1, "ECHO", Style::Keyword}}},
        {"no php in an html file",
         Language::Html,
         {"<?php echo 1; ?>"},
         {{0, "echo", Style::Normal}}},
        {"perl: variables, strings, comments, documentation",
         Language::Perl,
         {R"(my $x = "a $y"; # note)", "=head1 NAME", "print is not code here", "=cut", "print 1;"},
         {{0, "my", Style::Keyword},
          {0, "$x", Style::Variable},
          {0, R"("a )", Style::String},
          {0, "$y", Style::Variable},
          {0, "# note", Style::Comment},
          {1, "=head1 NAME", Style::Comment},
          {2, "print is not code here", Style::Comment},
          {4, "print", Style::Keyword},
          {4, "1", Style::Number}}},
        {"perl: substitutions and matches",
         Language::Perl,
         {R"($s =~ s/a\/b/c/g; @w = qw(a b); $t =~ /x#y/;)"},
         {{0, R"(s/a\/b/c/g)", Style::String},
          {0, "qw(a b)", Style::String},
          {0, "/x#y/", Style::String},
          {0, "@w", Style::Variable}}},
        {"javascript: a regular expression is no division",
         Language::JavaScript,
         {R"(const re = /a\/b/g; let n = a / b / c;)"},
         {{0, "const", Style::Keyword},
          {0, R"(/a\/b/g)", Style::String},
          {0, "a / b / c", Style::Normal}}},
        {"javascript: a template over lines, a string ended by its line",
         Language::JavaScript,
         {"`a", "b` + \"open", "var classic = $class;"},
         {{1, "b`", Style::String},
          {1, "\"open", Style::String},
          {2, "var", Style::Keyword},
          {2, "classic", Style::Normal},
          {2, "$class", Style::Normal}}},
        {"javascript: a block comment over lines",
         Language::JavaScript,
         {"/* one", "two */ return"},
         {{0, "/* one", Style::Comment},
          {1, "two */", Style::Comment},
          {1, "return", Style::Keyword}}},
        {"css: rules inside a media query",
         Language::Css,
         {"@media screen {", "  a:hover { color: red !important; width: 1.5em }", "}",
          "/* done */ .x{}"},
         {{0, "@media", Style::Keyword},
          {1, "color", Style::Attribute},
          {1, "!important", Style::Keyword},
          {1, "1.5em", Style::Number},
          {3, "/* done */", Style::Comment},
          {3, ".x", Style::Attribute}}},
        {"a string goes on into the next piece of its line",
         Language::JavaScript,
         {R"(var s = "abc)", R"(def"; var t)"},
         {{1, R"(def")", Style::String}, {1, "var", Style::Keyword}},
         true},
    };
    return all;
}

// Indexed by the style's numeric value: the names must keep the order of the enumerators, and a
// style added to the enum needs its name here.
const char* nameOf(Style style) {
    static const char* names[] = {"Normal", "Keyword",   "Comment", "String",   "Number",
                                  "Tag",    "Attribute", "Entity",  "Variable", "Markup"};
    return names[int(style)];
}

}  // namespace

void TstSyntax::stylesOfLanguages_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i) {
        // A row carries just the index, so Case need not be known to Qt's meta-type system.
        QTest::newRow(cases()[i].name) << i;
    }
}

void TstSyntax::stylesOfLanguages() {
    QFETCH(int, index);
    const Case& c = cases()[index];
    const QList<QList<Style>> all = styles(c);
    // Must come before the loop, which indexes `all` by line: styles() returns an empty list after
    // a bad span.
    QCOMPARE(all.size(), c.lines.size());
    for (const Expect& e : c.expects) {
        const QString& line = c.lines[e.line];
        // The offset picks a later occurrence. In <a href="<?= $url ?>"> the first quote is at 8,
        // and searching from 20 finds the closing one; likewise > is sought from 21 because the
        // one at 19 belongs to ?>.
        const qsizetype at = line.indexOf(QString::fromUtf8(e.text), e.after);
        QVERIFY2(at >= 0, e.text);
        // strlen counts bytes while the line is indexed by UTF-16 units, so the expected texts
        // have to be plain ASCII for the two to agree.
        for (qsizetype i = at; i < at + qsizetype(strlen(e.text)); ++i) {
            // The first wrong character ends the row; the message gives its position and both
            // styles by name.
            QVERIFY2(all[e.line][i] == e.style,
                     qPrintable(QStringLiteral("line %1, \"%2\" at %3: %4, not %5")
                                    .arg(e.line)
                                    .arg(QString::fromUtf8(e.text))
                                    .arg(i)
                                    .arg(QString::fromLatin1(nameOf(all[e.line][i])),
                                         QString::fromLatin1(nameOf(e.style)))));
        }
    }
}

// The list is written out by hand, so a new language is checked only once it is added here.
// Language::None is left out.
void TstSyntax::everyLanguageCompiles() {
    for (const Language language :
         {Language::Html, Language::Css, Language::JavaScript, Language::Php, Language::Perl}) {
        const syntax::Highlighter highlighter(language);
        QCOMPARE(highlighter.error(), QString());
    }
}

// Covers two ways to a language: by the file's type, in either case of letters, and by how the
// text starts when there is no type. The language travels as an int, as in the comparison.
void TstSyntax::languageOfAFile_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("language");
    const QString none;
    QTest::newRow("html") << "html"
                          << "" << int(Language::Html);
    QTest::newRow("HTM") << "HTM"
                         << "" << int(Language::Html);
    QTest::newRow("php") << "php"
                         << "" << int(Language::Php);
    QTest::newRow("css") << "css"
                         << "" << int(Language::Css);
    QTest::newRow("js") << "js"
                        << "" << int(Language::JavaScript);
    QTest::newRow("cgi") << "cgi"
                         << "" << int(Language::Perl);
    // A type that names no language settles it: the PHP at the start is not consulted.
    QTest::newRow("txt holding php") << "txt"
                                     << "<?php echo 1;" << int(Language::None);
    QTest::newRow("no type, perl") << none << "#!/usr/bin/perl -w\nprint;" << int(Language::Perl);
    // Perl is named on the second line only, and the first names another interpreter, so this must
    // not be taken for Perl.
    QTest::newRow("no type, shell") << none << "#!/bin/sh\nperl x" << int(Language::None);
    // Blank space and empty lines before the opening tag do not hide it.
    QTest::newRow("no type, php") << none << "\n  <?php echo 1;" << int(Language::Php);
    // The byte order mark ahead of the doctype must be passed over.
    QTest::newRow("no type, doctype")
        << none << QStringLiteral("\uFEFF<!DOCTYPE HTML>\n<html>") << int(Language::Html);
    // A tag further down does not count once other text has come first.
    QTest::newRow("no type, text") << none << "README\n<html>" << int(Language::None);
}

void TstSyntax::languageOfAFile() {
    QFETCH(QString, type);
    QFETCH(QString, start);
    QFETCH(int, language);
    QCOMPARE(int(syntax::languageOf(type, start)), language);
}

// Reads one line twice, whole and in pieces, and compares the state at the end exactly but the
// styles only within a limit.
void TstSyntax::aLongMinifiedLineReadsInPieces() {
    // A minified script of 2 MB read in pieces of 512 as a long line is: every piece from the
    // state the one before left, the last the same as the line read whole.
    QString line;
    // The text repeated is 61 characters long, which shares no factor with 512, so the cuts fall
    // in turn at each place in it: inside the string, the regular expression, the comment and the
    // keywords. Whole copies are added, so the line ends at 2,097,180 characters, a little past 2
    // << 20.
    while (line.size() < (2 << 20)) {
        line += QStringLiteral(R"(function f(a){var s="x;y";return a/2+/re\/x/g.test(s)}/* c */)");
    }
    const syntax::Highlighter highlighter(Language::JavaScript);
    QList<syntax::Span> whole;
    // The reading in one go is the reference for both the final state and the styles.
    const int end = highlighter.colour(line, syntax::Highlighter::kStart, true, &whole);
    int state = syntax::Highlighter::kStart;
    QList<Style> pieces(line.size(), Style::Normal);
    for (qsizetype at = 0; at < line.size(); at += 512) {
        QList<syntax::Span> spans;
        const QStringView piece =
            QStringView(line).sliced(at, std::min<qsizetype>(512, line.size() - at));
        // Only the last piece ends the line. Here it starts at 2,097,152 and holds the 28
        // characters left over, which is why the length above is capped: sliced() must not reach
        // past the end.
        state = highlighter.colour(piece, state, at + 512 >= line.size(), &spans);
        for (const syntax::Span& span : spans) {
            for (int i = 0; i < span.length; ++i) {
                // Spans count from the start of their piece, so `at` moves them to their place in
                // the line.
                pieces[at + span.start + i] = span.style;
            }
        }
    }
    // No leeway here: a wrong state would carry over into whatever is read next.
    QCOMPARE(state, end);
    QList<Style> read(line.size(), Style::Normal);
    for (const syntax::Span& span : whole) {
        for (int i = 0; i < span.length; ++i) {
            read[span.start + i] = span.style;
        }
    }
    // Tokens cut by a piece's end are read as two, each with its style: the rest is the same.
    qsizetype differ = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        differ += read[i] != pieces[i];
    }
    // Allows about eight characters for each cut: 2,097,180 / 512 is 4096 in whole numbers, so
    // fewer than 32,768 may differ, under 2% of the line. A state lost at a cut would miscolour
    // far longer stretches and go beyond that.
    QVERIFY2(differ < line.size() / 512 * 8, qPrintable(QString::number(differ)));
}

// No application object is made, as the tests use neither widgets nor an event loop. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TstSyntax)
#include "tst_syntax.moc"
