/*
 * Guesses a document's language and colours its text with that language's contexts and rules.
 * Grammar joins the rules of a context into one regular expression and numbers each stack of open
 * contexts. Highlighter::colour() turns a state number back into its stack, walks the text match
 * by match and returns the number of the stack it ends with. The caller hands that number in with
 * the next line, so a state has meaning only for the Highlighter that gave it.
 */
#include "syntax/Syntax.h"

#include <QHash>
#include <QRegularExpression>

#include "syntax/Languages.h"

namespace syntax {

namespace {
// Contexts open at once, at most: a deeper one is entered in place of the innermost.
constexpr qsizetype kDepth = 16;
// Rules that match nothing and change no context, one after another, before a character is
// passed over (a guard: a rule that enters and leaves without reading would loop).
constexpr int kEmptySteps = 8;

bool startsWith(QStringView text, QStringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}
}  // namespace

// A null typePart means a title without a type, and only then is start looked at; a type that is
// not listed gives None at once.
Language languageOf(const QString& typePart, QStringView start) {
    const QString type = typePart.toLower();
    if (type == u"html" || type == u"htm" || type == u"shtml" || type == u"xhtml") {
        return Language::Html;
    }
    if (type == u"css") {
        return Language::Css;
    }
    if (type == u"js" || type == u"mjs") {
        return Language::JavaScript;
    }
    if (type == u"php") {
        return Language::Php;
    }
    if (type == u"pl" || type == u"pm" || type == u"cgi") {
        return Language::Perl;
    }
    if (!typePart.isNull()) {
        return Language::None;
    }
    // The byte order mark would otherwise stand before #! or <?php and hide it.
    if (start.startsWith(QChar(0xFEFF))) {
        start = start.sliced(1);
    }
    if (start.startsWith(u"#!")) {
        // (A document holds its lines apart with separators of its own.)
        qsizetype end = 0;
        while (end < start.size() && start[end] != u'\n' && start[end] != u'\r' &&
               start[end] != QChar::LineSeparator && start[end] != QChar::ParagraphSeparator) {
            ++end;
        }
        return start.left(end).contains(u"perl") ? Language::Perl : Language::None;
    }
    start = start.trimmed();
    if (startsWith(start, u"<?php")) {
        return Language::Php;
    }
    if (startsWith(start, u"<!doctype html") || startsWith(start, u"<html")) {
        return Language::Html;
    }
    return Language::None;
}

// A language's contexts, each with one expression of all its rules (a group per rule, tried in
// order where several match at the same place), and the stacks of open contexts by state.
class Grammar {
public:
    // rules[i] belongs to capture group i + 1 of any, so both must come from the same list in the
    // same order.
    struct Compiled {
        Style style;
        bool endsWithLine;
        QList<rules::Rule> rules;
        QRegularExpression any;
    };

    // Compiles the contexts of every language, since an Id indexes the list directly. For PHP the
    // entry rule goes first in each context outside PHP, even in one without rules of its own such
    // as a JavaScript line comment.
    explicit Grammar(Language language) {
        const QList<rules::Context>& all = rules::contexts();
        for (const rules::Context& context : all) {
            Compiled compiled{context.style, context.endsWithLine, context.rules, {}};
            if (language == Language::Php && !context.php) {
                compiled.rules.prepend(rules::phpEntry());
            }
            QStringList groups;
            for (const rules::Rule& rule : compiled.rules) {
                groups.append(QLatin1Char('(') + QString::fromUtf8(rule.pattern) +
                              QLatin1Char(')'));
            }
            compiled.any.setPattern(groups.join(QLatin1Char('|')));
            compiled.any.setPatternOptions(QRegularExpression::UseUnicodePropertiesOption);
            compiled.any.optimize();
            contexts.append(std::move(compiled));
        }
        // The root's stack is registered first so that it gets number 0, which is
        // Highlighter::kStart.
        stateOf({quint8(rules::rootOf(language))});
    }

    // Equal stacks get the same number, which is the stack's index in stacks and stays valid as
    // long as the Grammar. New ones are added even from the const colour(), so threads must not
    // share one Highlighter without a lock.
    int stateOf(const QList<quint8>& stack) const {
        const auto found = states.constFind(stack);
        if (found != states.cend()) {
            return found.value();
        }
        const int state = int(stacks.size());
        stacks.append(stack);
        states.insert(stack, state);
        return state;
    }

    QList<Compiled> contexts;
    // (Filled as states are met; a document meets a few dozen.)
    mutable QList<QList<quint8>> stacks;
    mutable QHash<QList<quint8>, int> states;
};

Highlighter::Highlighter(Language language) : language_(language) {
    if (language != Language::None) {
        grammar_ = std::make_unique<Grammar>(language);
    }
}

Highlighter::~Highlighter() = default;

QString Highlighter::error() const {
    if (!grammar_) {
        return {};
    }
    for (const Grammar::Compiled& context : grammar_->contexts) {
        if (!context.any.isValid()) {
            return context.any.errorString() + QLatin1String(" in ") + context.any.pattern();
        }
        // A group inside a pattern would shift the numbers of the rules after it: three rules with
        // one (a|b) among them make four captures.
        if (!context.rules.isEmpty() && context.any.captureCount() != context.rules.size()) {
            return QLatin1String("a rule captures in ") + context.any.pattern();
        }
    }
    return {};
}

int Highlighter::colour(QStringView text, int state, bool endsLine, QList<Span>* spans) const {
    if (!grammar_) {
        return kStart;
    }
    const Grammar& grammar = *grammar_;
    // A number that was never given out falls back to the root's stack.
    QList<quint8> stack = grammar.stacks.value(state, grammar.stacks.first());
    // Joins touching stretches of one style: for the string "a" the quote, the letter and the
    // quote become one span of length 3.
    const auto add = [&](qsizetype from, qsizetype to, Style style) {
        if (to <= from || style == Style::Normal) {
            return;
        }
        if (!spans->isEmpty() && spans->last().style == style &&
            spans->last().start + spans->last().length == from) {
            spans->last().length += int(to - from);
            return;
        }
        spans->append({int(from), int(to - from), style});
    };
    const QRegularExpression::MatchOptions options =
        // (A text checked once: the expressions need not check it again at every match.)
        text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                            : QRegularExpression::NoMatchOption;
    qsizetype at = 0;
    int empty = 0;
    while (at < text.size()) {
        const Grammar::Compiled& context = grammar.contexts[stack.last()];
        const QRegularExpressionMatch match =
            context.rules.isEmpty()
                ? QRegularExpressionMatch()
                : context.any.match(text, at, QRegularExpression::NormalMatch, options);
        if (!match.hasMatch()) {
            add(at, text.size(), context.style);
            break;
        }
        // The first group that captured tells which rule matched. The last one needs no test, as
        // one of them must have.
        int rule = 0;
        while (rule + 1 < context.rules.size() && match.capturedStart(rule + 1) < 0) {
            ++rule;
        }
        const rules::Rule& found = context.rules[rule];
        const qsizetype start = match.capturedStart();
        qsizetype end = match.capturedEnd();
        add(at, start, context.style);
        add(start, end, found.style == Style::Normal ? context.style : found.style);
        switch (found.go) {
            case rules::Go::Stay:
                break;
            case rules::Go::Enter:
                if (stack.size() == kDepth) {
                    stack.removeLast();
                }
                stack.append(quint8(found.to));
                break;
            case rules::Go::Leave:
                // The root is kept, so that stack.last() has an element to read.
                if (stack.size() > 1) {
                    stack.removeLast();
                }
                break;
            case rules::Go::Become:
                stack.last() = quint8(found.to);
                break;
        }
        // An empty match with Stay would repeat for ever, so one character is passed at once. With
        // a context change eight in a row are allowed, as when a PHP line comment leaves before
        // ?>, and the ninth passes a character.
        if (end == start && (found.go == rules::Go::Stay || ++empty > kEmptySteps)) {
            add(start, start + 1, context.style);
            end = start + 1;
        }
        if (end > start) {
            empty = 0;
        }
        at = end;
    }
    // Takes [HtmlText, JsInPage, JsLineComment] back to [HtmlText, JsInPage]. It stops at the
    // first context that may span lines, so a line comment beneath open PHP code stays open while
    // that code does.
    if (endsLine) {
        while (stack.size() > 1 && grammar.contexts[stack.last()].endsWithLine) {
            stack.removeLast();
        }
    }
    return grammar.stateOf(stack);
}

}  // namespace syntax
