#include "document/SyntaxColours.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "text/LineGroups.h"
#include "text/Paragraphs.h"

namespace {
using syntax::Style;

// Characters read back from a block shown far from any block read, at most, before the language's
// start is taken instead (a guess).
constexpr int kReadBack = 1 << 20;
// A change of up to this many characters is read at once, to see whether it leaves the state it
// found (typing does): the blocks after it keep their colours then.
constexpr int kReadAtOnce = 64 * 1024;
// Changes that left another state, kept apart at most; older ones are taken together.
constexpr qsizetype kChangesKept = 32;
// Notes kept at most before all are let go (blocks shown later are read again).
constexpr qsizetype kNotesKept = 4 << 20;

std::shared_ptr<const syntax::Highlighter> highlighterOf(syntax::Language language) {
    // One for each language, shared: its states mean the same in every document.
    static std::map<syntax::Language, std::shared_ptr<const syntax::Highlighter>> made;
    auto& one = made[language];
    if (!one) {
        one = std::make_shared<const syntax::Highlighter>(language);
    }
    return one;
}

qreal luminance(const QColor& colour) {
    const auto channel = [](qreal c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

qreal contrast(const QColor& a, const QColor& b) {
    const qreal x = luminance(a);
    const qreal y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
}  // namespace

SyntaxColours::SyntaxColours(syntax::Language language, const QPalette& palette)
    : language_(language), highlighter_(highlighterOf(language)) {
    for (int style = 0; style < syntax::kStyles; ++style) {
        if (Style(style) != Style::Normal) {
            formats_[style].setForeground(colourOf(Style(style), palette));
        }
    }
}

SyntaxColours::~SyntaxColours() = default;

QColor SyntaxColours::colourOf(Style style, const QPalette& palette) {
    // A hue for each style, as light or as dark as it must be to read on the base as well as
    // body text does (a contrast of 4.5 at least, as WCAG asks of text).
    struct Hue {
        Style style;
        int hue;
        qreal saturation;
    };
    static constexpr Hue kHues[] = {
        {Style::Keyword, 220, 0.75}, {Style::Comment, 100, 0.15},  {Style::String, 5, 0.70},
        {Style::Number, 285, 0.55},  {Style::Tag, 195, 0.80},      {Style::Attribute, 30, 0.75},
        {Style::Entity, 140, 0.60},  {Style::Variable, 330, 0.55}, {Style::Markup, 350, 0.75},
    };
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = base.lightnessF() < 0.5;
    const Hue* hue = std::find_if(std::begin(kHues), std::end(kHues),
                                  [&](const Hue& h) { return h.style == style; });
    if (hue == std::end(kHues)) {
        return text;
    }
    const qreal wanted = std::min<qreal>(4.5, contrast(text, base));
    qreal lightness = dark ? 0.75 : 0.38;
    QColor colour = QColor::fromHslF(hue->hue / 360.0, hue->saturation, lightness);
    while (contrast(colour, base) < wanted && lightness > 0.02 && lightness < 0.98) {
        lightness += dark ? 0.02 : -0.02;
        colour = QColor::fromHslF(hue->hue / 360.0, hue->saturation, lightness);
    }
    return colour;
}

SyntaxColours::Note* SyntaxColours::noteOf(const QTextBlock& block) {
    const auto found = notes_.find(block.fragmentIndex());
    return found == notes_.end() ? nullptr : &found.value();
}

bool SyntaxColours::stale(const QTextBlock& block) {
    const Note* note = noteOf(block);
    if (!note) {
        return true;
    }
    const int end = block.position() + block.length();
    return std::any_of(since_.cbegin(), since_.cend(), [&](const Change& change) {
        return change.serial > note->change && change.position < end;
    });
}

int SyntaxColours::read(const QTextBlock& block, int entry,
                        QList<QTextLayout::FormatRange>* formats) const {
    const QString text = block.text();
    const bool endsLine = !paragraphs::continues(block.next());
    QList<syntax::Span> spans;
    int state = entry;
    qsizetype start = 0;
    while (true) {
        // A line separator ends a line of a group (or a line within a paragraph).
        const qsizetype separator = text.indexOf(QChar::LineSeparator, start);
        const qsizetype end = separator < 0 ? text.size() : separator;
        const qsizetype first = spans.size();
        state = highlighter_->colour(QStringView(text).sliced(start, end - start), state,
                                     separator >= 0 || endsLine, &spans);
        for (qsizetype i = first; i < spans.size(); ++i) {
            spans[i].start += int(start);
        }
        if (separator < 0) {
            break;
        }
        start = separator + 1;
    }
    if (formats) {
        formats->reserve(spans.size());
        for (const syntax::Span& span : spans) {
            formats->append({span.start, span.length, formats_[int(span.style)]});
        }
    }
    return state;
}

int SyntaxColours::entryOf(const QTextBlock& block) {
    std::vector<QTextBlock> unknown;
    int state = syntax::Highlighter::kStart;
    int characters = 0;
    for (QTextBlock before = block.previous(); before.isValid(); before = before.previous()) {
        if (!stale(before)) {
            state = noteOf(before)->exit;
            break;
        }
        if (characters > kReadBack) {
            break;  // too far: from the start's state, a guess
        }
        characters += before.length();
        unknown.push_back(before);
    }
    if (notes_.size() > kNotesKept) {
        notes_.clear();
    }
    for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
        const int entry = state;
        state = read(*it, entry, nullptr);
        notes_[it->fragmentIndex()] = {entry, state, changes_, -1};
    }
    return state;
}

bool SyntaxColours::colour(const QTextBlock& block) {
    if (language_ == syntax::Language::None) {
        return false;
    }
    QTextLayout* layout = block.layout();
    const QList<QTextLayout::FormatRange> had = layout->formats();
    const Note* note = noteOf(block);
    const bool fresh = !stale(block);
    if (fresh && note->formats == had.size()) {
        return false;
    }
    const int entry = fresh ? note->entry : entryOf(block);
    QList<QTextLayout::FormatRange> formats;
    const int exit = read(block, entry, &formats);
    const QString preedit = layout->preeditAreaText();
    if (!preedit.isEmpty()) {
        // The input method's text is shown inside the block, with formats of its own, which
        // stay; the colours after it move by its length.
        const int at = layout->preeditAreaPosition();
        QList<QTextLayout::FormatRange> moved;
        for (QTextLayout::FormatRange range : formats) {
            if (range.start < at && range.start + range.length > at) {
                QTextLayout::FormatRange tail = range;
                range.length = at - range.start;
                tail.start = at;
                tail.length -= range.length;
                moved.append(range);
                range = tail;
            }
            if (range.start >= at) {
                range.start += int(preedit.size());
            }
            moved.append(range);
        }
        // What the layout had that is not ours is the input method's.
        for (const QTextLayout::FormatRange& range : had) {
            if (range.start >= at && range.start + range.length <= at + preedit.size()) {
                moved.append(range);
            }
        }
        formats = moved;
    }
    notes_[block.fragmentIndex()] = {entry, exit, changes_, int(formats.size())};
    if (formats == had) {
        return false;
    }
    layout->setFormats(formats);
    return true;
}

void SyntaxColours::changed(const QTextDocument& document, int from, int removed, int added) {
    if (language_ == syntax::Language::None) {
        return;
    }
    ++changes_;
    const auto [first, last] = linegroups::blocksOfChange(document, from, added);
    // Typing in one block: the state it left before is known.
    int exitBefore = -1;
    if (first == last && removed < first.length() && added < first.length()) {
        if (const Note* note = noteOf(first); note && note->change < changes_) {
            const int end = first.position() + first.length();
            const bool fresh = std::none_of(since_.cbegin(), since_.cend(), [&](const Change& c) {
                return c.serial > note->change && c.position < end - added + removed;
            });
            exitBefore = fresh ? note->exit : -1;
        }
    }
    const QTextBlock after = last.next();
    for (QTextBlock block = first; block.isValid() && block != after; block = block.next()) {
        notes_.remove(block.fragmentIndex());
    }
    for (Change& change : since_) {
        if (change.position > from) {
            change.position = std::max(from, change.position + added - removed);
        }
    }
    const int end = last.position() + last.length();
    if (exitBefore >= 0 && end - first.position() <= kReadAtOnce) {
        // Read now (not given to the layout yet): the same state after it leaves the rest be.
        int state = entryOf(first);
        for (QTextBlock block = first; block.isValid() && block != after; block = block.next()) {
            const int entry = state;
            state = read(block, entry, nullptr);
            notes_[block.fragmentIndex()] = {entry, state, changes_, -1};
        }
        if (state == exitBefore) {
            return;
        }
    }
    since_.append({changes_, end});
    if (since_.size() > kChangesKept) {
        // The two oldest as one, as early as the earlier and as late as the later.
        since_[1].position = std::min(since_[0].position, since_[1].position);
        since_.removeFirst();
    }
}
