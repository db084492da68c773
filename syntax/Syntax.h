#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

// The colours of pages, style sheets and scripts: each language is a table of contexts (the text
// of a page, a tag, a string, a comment, the script inside a page…), each a list of rules; a rule
// is a regular expression that gives what it matches a style and may enter another context or
// leave this one. A line is read from the state the line before left (which contexts are open),
// so that a document is coloured a line at a time, in any order, from where it is shown.
namespace syntax {

enum class Style : quint8 {
    Normal,
    Keyword,
    Comment,
    String,
    Number,
    Tag,
    Attribute,
    Entity,
    Variable,
    // Where another language starts or ends (PHP's <?php and ?>), and declarations.
    Markup,
};
inline constexpr int kStyles = int(Style::Markup) + 1;

enum class Language { None, Html, Css, JavaScript, Php, Perl };

// The language of a file by the type part of its title ("html", "php"…, letter case ignored)
// and, for a title without one, by its first characters (a #! line naming perl, <?php, an HTML
// doctype or <html>).
Language languageOf(const QString& typePart, QStringView start);

struct Span {
    int start;
    int length;
    Style style;
};

class Grammar;

class Highlighter {
public:
    explicit Highlighter(Language language);
    ~Highlighter();
    Highlighter(const Highlighter&) = delete;
    Highlighter& operator=(const Highlighter&) = delete;

    Language language() const { return language_; }
    // The state at the start of a document.
    static constexpr int kStart = 0;
    // Appends to spans the styled stretches of a line's text (or of a piece of a line, when
    // endsLine is false: a long line's pieces go on with its contexts), other than Normal ones,
    // in order, from the state before it; returns the state after it. States are small numbers,
    // the same for the same open contexts.
    int colour(QStringView text, int state, bool endsLine, QList<Span>* spans) const;

    // What is wrong with the language's rules, if anything (an expression that does not
    // compile, or one that captures).
    QString error() const;

private:
    Language language_;
    std::unique_ptr<Grammar> grammar_;
};

}  // namespace syntax
