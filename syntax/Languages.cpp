/*
 * Holds the highlighting rules of HTML, CSS, JavaScript, PHP and Perl as one table of contexts,
 * where a rule names its target context by index. build() fills the table on the first call of
 * contexts(), and rootOf() gives the context a document starts in. PHP code is entered only
 * through phpEntry(), a rule kept apart from the table and added for PHP files. Where two rules
 * match at the same place the earlier one wins, so the order inside a list is part of its meaning.
 */
#include "syntax/Languages.h"

namespace syntax::rules {

namespace {

// These are indexes into the list that build() returns and also the values of Rule::to. The stacks
// of open contexts hold them as quint8, so they cannot go beyond 255. Count must stay last, since
// it gives the table its size.
enum Id {
    HtmlText,
    HtmlComment,
    HtmlTag,
    HtmlScriptTag,
    HtmlStyleTag,
    HtmlDouble,
    HtmlSingle,
    JsCode,
    JsInPage,
    JsLineComment,
    JsBlockComment,
    JsDouble,
    JsSingle,
    JsTemplate,
    CssTop,
    CssInPage,
    CssBlock,
    CssComment,
    CssDouble,
    CssSingle,
    PhpCode,
    PhpLineComment,
    PhpBlockComment,
    PhpDouble,
    PhpSingle,
    PerlCode,
    PerlPod,
    PerlData,
    PerlDouble,
    PerlSingle,
    Count
};

using S = Style;

constexpr const char* kEntity = R"(&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);)";
constexpr const char* kEscape = R"(\\.)";
constexpr const char* kPhpVariable = R"(\$[A-Za-z_]\w*)";
constexpr const char* kPerlInString = R"([$@][A-Za-z_]\w*(?:::\w+)*)";
// The checks on both sides reject digits that belong to a longer word. In 12px the match backs off
// from 12 to 1, finds a digit after it and fails, so nothing is coloured; 1_000n is one number.
constexpr const char* kNumber =
    R"((?<![\w$.])(?:0[xX][0-9A-Fa-f_]+|0[bB][01_]+|0[oO][0-7_]+|[0-9][0-9_]*(?:\.[0-9_]+)?(?:[eE][+-]?[0-9]+)?n?|\.[0-9]+(?:[eE][+-]?[0-9]+)?)(?![\w$]))";

constexpr const char* kJsKeywords =
    R"((?<![\w$])(?:async|await|break|case|catch|class|const|continue|debugger|default|delete|do|else|export|extends|false|finally|for|function|if|import|in|instanceof|let|new|null|of|return|static|super|switch|this|throw|true|try|typeof|undefined|var|void|while|with|yield)(?![\w$]))";
// PHP reads its keywords in any letter case, hence the (?i: here; the JavaScript and Perl lists
// are case-sensitive.
constexpr const char* kPhpKeywords =
    R"((?i:(?<![\w$])(?:abstract|and|array|as|break|callable|case|catch|class|clone|const|continue|declare|default|do|echo|else|elseif|empty|enddeclare|endfor|endforeach|endif|endswitch|endwhile|enum|extends|false|final|finally|fn|for|foreach|function|global|goto|if|implements|include|include_once|instanceof|insteadof|interface|isset|list|match|namespace|new|null|or|print|private|protected|public|readonly|require|require_once|return|static|switch|throw|trait|true|try|unset|use|var|while|xor|yield)(?!\w)))";
constexpr const char* kPerlKeywords =
    R"((?<![\w$@%&])(?:BEGIN|END|and|bless|chomp|chop|close|cmp|defined|delete|die|do|each|else|elsif|eq|eval|exists|exit|for|foreach|ge|grep|gt|if|join|keys|last|le|local|lt|map|my|ne|next|no|not|open|or|our|package|pop|print|printf|push|redo|ref|require|return|reverse|scalar|shift|sort|splice|split|sprintf|sub|undef|unless|unshift|until|use|values|wantarray|warn|while|xor)(?![\w]))";

QList<Rule> jsRules() {
    return {
        {"//", S::Comment, Go::Enter, JsLineComment},
        {R"(/\*)", S::Comment, Go::Enter, JsBlockComment},
        {"\"", S::String, Go::Enter, JsDouble},
        {"'", S::String, Go::Enter, JsSingle},
        {"`", S::String, Go::Enter, JsTemplate},
        // A regular expression where a value is expected, after an operator or a bracket.
        {R"((?<=[(,=:\[!&|?{};])\s*/(?![/*])(?:[^/\\\[]|\\.|\[(?:[^\]\\]|\\.)*\])+/[dgimsuy]*)",
         S::String},
        {kJsKeywords, S::Keyword},
        {kNumber, S::Number},
    };
}

// Rules for text outside braces, where names are selectors: in a.red:hover the a becomes a Tag,
// .red an Attribute and :hover a Keyword.
QList<Rule> cssTopRules() {
    return {
        {R"(/\*)", S::Comment, Go::Enter, CssComment},
        {R"(\{)", S::Normal, Go::Enter, CssBlock},
        {R"(@[\w-]+)", S::Keyword},
        {R"([.#][\w-]+)", S::Attribute},
        {R"(::?[\w-]+)", S::Keyword},
        {R"((?<![\w-])[A-Za-z][\w-]*)", S::Tag},
        {"\"", S::String, Go::Enter, CssDouble},
        {"'", S::String, Go::Enter, CssSingle},
    };
}

// The list is taken by value, so that attributes in build() can serve three kinds of tag and stay
// unchanged itself.
QList<Rule> withFirst(const Rule& first, QList<Rule> rules) {
    rules.prepend(first);
    return rules;
}

// A string's rules: escapes, the variables it reads (a pattern, or none) and its end.
QList<Rule> quoted(const char* close, const char* variables = nullptr) {
    // The escape rule consumes the backslash together with the next character, so in "a\"b" the
    // middle quote is gone before the closing rule could match it.
    QList<Rule> rules{{kEscape, S::String}};
    if (variables) {
        rules.append({variables, S::Variable});
    }
    rules.append({close, S::String, Go::Leave});
    return rules;
}

// Each entry is assigned by its Id, so the order of the statements is free. An Id without an
// assignment would remain a context with no rules, which nothing leaves.
QList<Context> build() {
    QList<Context> all(Count);
    // The script and style rules must precede the general tag rule, which matches <script at the
    // same place. Their look-ahead leaves longer names such as <script-x to the general rule.
    all[HtmlText] = {
        "html",
        S::Normal,
        false,
        {
            {"<!--", S::Comment, Go::Enter, HtmlComment},
            {R"((?i:<script)(?![\w:.-]))", S::Tag, Go::Enter, HtmlScriptTag},
            {R"((?i:<style)(?![\w:.-]))", S::Tag, Go::Enter, HtmlStyleTag},
            {R"(</?[A-Za-z][\w:.-]*)", S::Tag, Go::Enter, HtmlTag},
            {R"(<![A-Za-z][^>]*>?)", S::Markup},
            {kEntity, S::Entity},
        },
    };
    all[HtmlComment] = {"html comment", S::Comment, false, {{"-->", S::Comment, Go::Leave}}};
    const QList<Rule> attributes{
        {R"([^\s=<>/"']+)", S::Attribute},
        {"\"", S::String, Go::Enter, HtmlDouble},
        {"'", S::String, Go::Enter, HtmlSingle},
    };
    all[HtmlTag] = {"html tag", S::Normal, false,
                    withFirst({"/?>", S::Tag, Go::Leave}, attributes)};
    // Become rather than Enter: at the > the stack goes from [HtmlText, HtmlScriptTag] to
    // [HtmlText, JsInPage], so the single Leave at </script> lands back in the page's text and not
    // inside the tag.
    all[HtmlScriptTag] = {"script tag", S::Normal, false,
                          withFirst({">", S::Tag, Go::Become, JsInPage}, attributes)};
    all[HtmlStyleTag] = {"style tag", S::Normal, false,
                         withFirst({">", S::Tag, Go::Become, CssInPage}, attributes)};
    all[HtmlDouble] = {
        "html value", S::String, false, {{kEntity, S::Entity}, {"\"", S::String, Go::Leave}}};
    all[HtmlSingle] = {
        "html value", S::String, false, {{kEntity, S::Entity}, {"'", S::String, Go::Leave}}};

    all[JsCode] = {"javascript", S::Normal, false, jsRules()};
    all[JsInPage] = {"javascript in a page", S::Normal, false,
                     withFirst({R"((?i:</script\s*>))", S::Tag, Go::Leave}, jsRules())};
    all[JsLineComment] = {"javascript comment", S::Comment, true, {}};
    all[JsBlockComment] = {
        "javascript comment", S::Comment, false, {{R"(\*/)", S::Comment, Go::Leave}}};
    all[JsDouble] = {"javascript string", S::String, true, quoted("\"")};
    all[JsSingle] = {"javascript string", S::String, true, quoted("'")};
    all[JsTemplate] = {"javascript template", S::String, false, quoted("`")};

    all[CssTop] = {"css", S::Normal, false, cssTopRules()};
    all[CssInPage] = {"css in a page", S::Normal, false,
                      withFirst({R"((?i:</style\s*>))", S::Tag, Go::Leave}, cssTopRules())};
    // Braces nest by entering CssBlock from itself, so each } undoes one {. In color: #fff the
    // look-ahead for a colon makes color an Attribute, and #fff is a Number.
    all[CssBlock] = {
        "css declarations",
        S::Normal,
        false,
        {
            {R"(\})", S::Normal, Go::Leave},
            {R"(\{)", S::Normal, Go::Enter, CssBlock},
            {R"(/\*)", S::Comment, Go::Enter, CssComment},
            {"\"", S::String, Go::Enter, CssDouble},
            {"'", S::String, Go::Enter, CssSingle},
            {R"([\w-]+(?=\s*:))", S::Attribute},
            {R"(#[0-9A-Fa-f]{3,8}(?![\w-]))", S::Number},
            {R"((?<![\w-])-?(?:[0-9]+(?:\.[0-9]+)?|\.[0-9]+)(?:%|[A-Za-z]+)?)", S::Number},
            {R"(!\s*important)", S::Keyword},
            {R"([\w-]+(?=\())", S::Variable},
        },
    };
    all[CssComment] = {"css comment", S::Comment, false, {{R"(\*/)", S::Comment, Go::Leave}}};
    all[CssDouble] = {"css string", S::String, true, quoted("\"")};
    all[CssSingle] = {"css string", S::String, true, quoted("'")};

    // ?> leaves to whatever context PHP was entered from, even a quoted attribute value. The
    // trailing true marks the context as PHP's own, so Grammar does not add the entry rule to it.
    // A # before [ opens a PHP attribute and is therefore no comment.
    all[PhpCode] = {
        "php",
        S::Normal,
        false,
        {
            {R"(\?>)", S::Markup, Go::Leave},
            {"//|#(?!\\[)", S::Comment, Go::Enter, PhpLineComment},
            {R"(/\*)", S::Comment, Go::Enter, PhpBlockComment},
            {"\"", S::String, Go::Enter, PhpDouble},
            {"'", S::String, Go::Enter, PhpSingle},
            {kPhpVariable, S::Variable},
            {kPhpKeywords, S::Keyword},
            {kNumber, S::Number},
        },
        true,
    };
    // A line comment ends before ?>, which then ends the PHP code.
    all[PhpLineComment] = {
        "php comment", S::Comment, true, {{R"((?=\?>))", S::Comment, Go::Leave}}, true};
    all[PhpBlockComment] = {
        "php comment", S::Comment, false, {{R"(\*/)", S::Comment, Go::Leave}}, true};
    all[PhpDouble] = {"php string", S::String, false, quoted("\"", kPhpVariable), true};
    all[PhpSingle] = {"php string", S::String, false, quoted("'"), true};

    // The leftmost match wins before rule order counts, so in $#list the variable rule takes $#
    // and the # starts no comment. The ^ rules match only at the start of the text given.
    all[PerlCode] = {
        "perl",
        S::Normal,
        false,
        {
            {R"(^=[A-Za-z]\w*.*)", S::Comment, Go::Enter, PerlPod},
            {R"(^__(?:END|DATA)__(?!\w).*)", S::Comment, Go::Enter, PerlData},
            {"#.*", S::Comment},
            {"\"", S::String, Go::Enter, PerlDouble},
            {"'", S::String, Go::Enter, PerlSingle},
            // Substitutions and quote-like operators on one line, with the usual delimiters.
            {R"((?<![\w$@%&])(?:s|tr|y)/(?:[^/\\]|\\.)*/(?:[^/\\]|\\.)*/[a-z]*)", S::String},
            {R"((?<![\w$@%&])(?:qw|qq|qr|q|m)\s*(?:\{[^}]*\}|\([^)]*\)|\[[^\]]*\]|<[^>]*>|/(?:[^/\\]|\\.)*/[a-z]*|\|[^|]*\||!(?:[^!\\]|\\.)*!))",
             S::String},
            {R"((?<=[=!]~)\s*/(?:[^/\\]|\\.)*/[a-z]*)", S::String},
            {R"([$@%][A-Za-z_]\w*(?:::\w+)*|\$\{\w+\}|\$[^\w\s{])", S::Variable},
            {kPerlKeywords, S::Keyword},
            {kNumber, S::Number},
        },
    };
    all[PerlPod] = {
        "perl documentation", S::Comment, false, {{R"(^=cut(?!\w).*)", S::Comment, Go::Leave}}};
    // With neither rules nor endsWithLine this context is never left: what follows __END__ stays a
    // comment to the end of the document.
    all[PerlData] = {"perl data", S::Comment, false, {}};
    all[PerlDouble] = {"perl string", S::String, false, quoted("\"", kPerlInString)};
    all[PerlSingle] = {"perl string", S::String, false, quoted("'")};
    return all;
}

}  // namespace

const QList<Context>& contexts() {
    static const QList<Context> all = build();
    return all;
}

// A PHP file starts as a page, because text outside <?php is HTML. For None the result is -1,
// which is no index, so callers have to rule that language out first.
int rootOf(Language language) {
    switch (language) {
        case Language::Html:
        case Language::Php:
            return HtmlText;
        case Language::Css:
            return CssTop;
        case Language::JavaScript:
            return JsCode;
        case Language::Perl:
            return PerlCode;
        case Language::None:
            break;
    }
    return -1;
}

// Besides <?php and <?= a bare <? enters PHP too, as the part after it is optional.
const Rule& phpEntry() {
    static const Rule entry{R"(<\?(?:php(?!\w)|=)?)", S::Markup, Go::Enter, PhpCode};
    return entry;
}

}  // namespace syntax::rules
