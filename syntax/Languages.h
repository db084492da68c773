#pragma once

#include <QList>

#include "syntax/Syntax.h"

// The languages as data: contexts and their rules, read by the engine in Syntax.cpp.
namespace syntax::rules {

// What a rule does after its match: nothing more, enter the context `to` (over the one it is in),
// leave the context it is in, or become `to` in its place.
enum class Go : quint8 { Stay, Enter, Leave, Become };

struct Rule {
    const char* pattern;  // a regular expression without capturing groups
    Style style;
    Go go = Go::Stay;
    int to = -1;
};

struct Context {
    const char* name;
    Style style;        // of the text that no rule matches
    bool endsWithLine;  // left at the end of a line (a line comment, a one-line string)
    QList<Rule> rules;
    bool php = false;  // a context of PHP's own (PHP code is not entered from it again)
};

// Every context of every language, by number.
const QList<Context>& contexts();
// The context a document of the language starts in.
int rootOf(Language language);
// The rule that enters PHP, which a PHP file has in every context that is not PHP's.
const Rule& phpEntry();

}  // namespace syntax::rules
