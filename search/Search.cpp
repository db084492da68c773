/*
 * Finds and replaces in a text given as a view, by plain string or by regular expression, and
 * hands back positions or a new string; no state is kept between calls. expression() compiles a
 * pattern with the line-break rules the others count on, and its result goes into findDown,
 * findUp, replaceAll or occurrences. The find functions count from 1, with 0 for none, while
 * Replacement and occurrences count from 0. Replacing by expression builds each new piece with
 * expand().
 */
#include "search/Search.h"

#include <QList>

namespace search {

namespace {
Qt::CaseSensitivity sensitivity(int compareMode) {
    return compareMode == Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// A text checked once: every match need not check it again (which costs its whole length).
QRegularExpression::MatchOptions optionsFor(QStringView text) {
    // Text with a broken surrogate pair keeps the check: PCRE's behaviour on it is undefined
    // without one.
    return text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                               : QRegularExpression::NoMatchOption;
}
}  // namespace

int findDown(QStringView text, QStringView what, int start, int compareMode) {
    if (what.isEmpty() || start < 1 || start > text.size()) {
        return 0;
    }
    const qsizetype at = text.indexOf(what, start - 1, sensitivity(compareMode));
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

// In "abcabc" with the second "abc" selected (3, 3), end is 5 and latest is 2, so the backward
// scan finds index 0 and returns 1. The selected occurrence ends at 6, past end, and is not found
// again.
int findUp(QStringView text, QStringView what, int selStart, int selLength, int compareMode) {
    int end = selStart + selLength - 1;
    if (end == -1) {
        end = 1;
    }
    if (end <= 0 || what.isEmpty()) {
        return 0;
    }
    end = std::min<int>(end, static_cast<int>(text.size()));
    // The latest 0-based start whose occurrence ends at or before position end.
    const qsizetype latest = end - what.size();
    // Qt counts a negative start from the end of the text, which could find an occurrence behind
    // the selection.
    if (latest < 0) {
        return 0;
    }
    const qsizetype at = text.lastIndexOf(what, latest, sensitivity(compareMode));
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

QString replaceAll(QStringView text, QStringView what, QStringView with, int compareMode,
                   QList<int>* starts) {
    // An empty string is found at every place without moving from on, so the loop below would not
    // end.
    if (what.isEmpty()) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    const Qt::CaseSensitivity cs = sensitivity(compareMode);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(what, 0, cs); at >= 0; at = text.indexOf(what, from, cs)) {
        out.append(text.sliced(from, at - from));
        out.append(with);
        if (starts) {
            starts->append(static_cast<int>(at + 1));
        }
        // The scan stays on text, so what was put in is not searched: "aa" by "b" in "aaa" goes on
        // from 2 and gives "ba".
        from = at + what.size();
    }
    out.append(text.sliced(from));
    return out;
}

QRegularExpression expression(const QString& pattern, int compareMode) {
    QRegularExpression::PatternOptions options =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (compareMode != Exact) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    // A line ends at "\r\n" (or a lone CR or LF): $ before it, . never across it.
    return QRegularExpression(QStringLiteral("(*ANYCRLF)") + pattern, options);
}

QString expressionError(const QRegularExpression& expression) {
    if (expression.isValid()) {
        return {};
    }
    constexpr qsizetype kPrefix = 10;  // (*ANYCRLF)
    // The error offset counts the prefix too: 13 is 3 in the typed pattern, shown as character 4.
    return QStringLiteral("%1 (%2 文字目)")
        .arg(expression.errorString())
        .arg(std::max<qsizetype>(0, expression.patternErrorOffset() - kPrefix) + 1);
}

Match findDown(QStringView text, const QRegularExpression& expression, int start) {
    if (!expression.isValid() || start < 1 || start > text.size()) {
        return {};
    }
    const auto options = optionsFor(text);
    // Matching at an offset, not on a cut text, lets ^ and lookbehind see what stands before
    // start. Empty matches are stepped over: x* in "aax" is empty at 0 and 1, then matches at 2
    // and gives {3, 1}.
    for (qsizetype from = start - 1; from <= text.size();) {
        const QRegularExpressionMatch match =
            expression.match(text, from, QRegularExpression::NormalMatch, options);
        if (!match.hasMatch()) {
            break;
        }
        if (match.capturedLength() > 0) {
            return {int(match.capturedStart() + 1), int(match.capturedLength())};
        }
        from = match.capturedStart() + 1;
    }
    return {};
}

// Walks all matches from the text's start and keeps the last that fits, as an expression is
// matched only forward. Matches do not overlap: for aa in "aaaa" with (2, 2) selected, end is 3,
// the matches are 0 to 2 and 2 to 4, and the result is {1, 2}, where the plain findUp gives 2.
Match findUp(QStringView text, const QRegularExpression& expression, int selStart, int selLength) {
    int end = selStart + selLength - 1;
    if (end == -1) {
        end = 1;
    }
    if (end <= 0 || !expression.isValid()) {
        return {};
    }
    end = std::min<int>(end, int(text.size()));
    Match latest;
    QRegularExpressionMatchIterator it =
        expression.globalMatch(text, 0, QRegularExpression::NormalMatch, optionsFor(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() >= end) {
            break;
        }
        if (match.capturedLength() > 0 && match.capturedEnd() <= end) {
            latest = {int(match.capturedStart() + 1), int(match.capturedLength())};
        }
    }
    return latest;
}

// A $ that fits no form is copied as it stands, so "${x}" stays whole; so is a backslash at the
// very end. A group that does not exist gives an empty text.
QString expand(QStringView with, const QRegularExpressionMatch& match) {
    QString out;
    const auto group = [&](qsizetype& i, qsizetype digitsAt, int most) {
        // The longest number of groups that exist, up to most digits.
        int number = -1;
        qsizetype end = digitsAt;
        for (qsizetype j = digitsAt; j < with.size() && j < digitsAt + most && with[j].isDigit();
             ++j) {
            const int n = with.sliced(digitsAt, j - digitsAt + 1).toInt();
            // With one group, "$12" takes 1, rejects 12 and leaves the 2 as text. The first digit
            // is taken even without such a group.
            if (n <= match.lastCapturedIndex() || j == digitsAt) {
                number = n;
                end = j + 1;
            }
        }
        if (number < 0) {
            return false;
        }
        out += match.captured(number);
        // The loop outside adds 1, so i stays on the last digit used.
        i = end - 1;
        return true;
    };
    for (qsizetype i = 0; i < with.size(); ++i) {
        const QChar c = with[i];
        const QChar next = i + 1 < with.size() ? with[i + 1] : QChar();
        if (c == u'\\' && !next.isNull()) {
            if (next.isDigit()) {
                out += match.captured(next.digitValue());
            } else if (next == u'n') {
                out += QStringLiteral("\r\n");
            } else if (next == u't') {
                out += u'\t';
            } else {
                out += next;
            }
            ++i;
        } else if (c == u'$' && next == u'$') {
            out += u'$';
            ++i;
        } else if (c == u'$' && next == u'&') {
            out += match.captured(0);
            ++i;
        } else if (c == u'$' && next == u'{') {
            const qsizetype close = with.indexOf(u'}', i + 2);
            bool number = false;
            const int n = close > 0 ? with.sliced(i + 2, close - i - 2).toInt(&number) : -1;
            if (number && n >= 0) {
                out += match.captured(n);
                i = close;
            } else {
                out += c;
            }
        } else if (c == u'$' && next.isDigit()) {
            group(i, i + 1, 2);
        } else {
            out += c;
        }
    }
    return out;
}

// The offsets in replaced are those of the text before any replacing. ^ by "> " in "a\r\nb"
// matches at 0 and 3 with length 0 and gives "> a\r\n> b".
QString replaceAll(QStringView text, const QRegularExpression& expression, QStringView with,
                   QList<Replacement>* replaced) {
    if (!expression.isValid()) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator it =
        expression.globalMatch(text, 0, QRegularExpression::NormalMatch, optionsFor(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString by = expand(with, match);
        out.append(text.sliced(from, match.capturedStart() - from));
        out.append(by);
        if (replaced) {
            replaced->append({int(match.capturedStart()), int(match.capturedLength()), by});
        }
        from = match.capturedEnd();
    }
    out.append(text.sliced(from));
    return out;
}

// With an expression, from must lie within 0 and the text's size, as sliced() requires; to may lie
// beyond the end.
QList<std::pair<int, int>> occurrences(QStringView text, QStringView what,
                                       const QRegularExpression* expression, int compareMode,
                                       qsizetype from, qsizetype to, int limit) {
    QList<std::pair<int, int>> found;
    to = std::min(to, text.size());
    if (expression) {
        // From a line's start before from, so that ^ and what looks behind mean what they do,
        // over a little more than the range (a match that runs on further is not marked).
        constexpr qsizetype kBeyond = 4096;
        const qsizetype back = std::max<qsizetype>(0, from - kBeyond);
        // With from at 5000, back is 904, and a last line feed at 100 of that slice makes start
        // 1005. Without one, lastIndexOf gives -1 and start is back.
        const qsizetype start = back + text.sliced(back, from - back).lastIndexOf(u'\n') + 1;
        const QStringView window = text.sliced(start, std::min(text.size(), to + kBeyond) - start);
        QRegularExpressionMatchIterator it =
            expression->globalMatch(window, 0, QRegularExpression::NormalMatch, optionsFor(window));
        while (it.hasNext() && found.size() < limit) {
            const QRegularExpressionMatch match = it.next();
            if (start + match.capturedStart() >= to) {
                break;
            }
            if (match.capturedLength() > 0 && start + match.capturedEnd() > from) {
                found.append({int(start + match.capturedStart()), int(match.capturedLength())});
            }
        }
        return found;
    }
    if (what.isEmpty()) {
        return found;
    }
    const Qt::CaseSensitivity cs = sensitivity(compareMode);
    // Begins at the earliest start that still reaches from: with from 10 and four characters that
    // is 7, covering 7 to 10.
    for (qsizetype at = text.indexOf(what, std::max<qsizetype>(0, from - what.size() + 1), cs);
         at >= 0 && at < to && found.size() < limit;
         at = text.indexOf(what, at + what.size(), cs)) {
        found.append({int(at), int(what.size())});
    }
    return found;
}

}  // namespace search
