#include "transcript/TranscriptSearch.h"

#include <QChar>

namespace TranscriptSearch {

namespace {

// Text folded for comparison (case folded, accents and other non-spacing marks removed), with, for each
// folded code unit, the code point of the original text it comes from.
struct Folded {
    QString text;
    QList<qsizetype> start; // where the code point begins in the original
    QList<qsizetype> end;   // where it ends
    QList<bool> first;      // the unit is the first one its code point gave
};

void appendFolded(Folded& folded, char32_t codePoint, qsizetype start, qsizetype end)
{
    if (codePoint < 0x80) {
        const char16_t c = (codePoint >= 'A' && codePoint <= 'Z') ? char16_t(codePoint + 32) : char16_t(codePoint);
        folded.text.append(QChar(c));
        folded.start.append(start);
        folded.end.append(end);
        folded.first.append(true);
        return;
    }
    const QString decomposed = QString::fromUcs4(&codePoint, 1).normalized(QString::NormalizationForm_D);
    QString kept;
    for (qsizetype i = 0; i < decomposed.size();) {
        const char32_t c = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                               ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                               : decomposed.at(i).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            kept.append(decomposed.mid(i, width));
        i += width;
    }
    kept = kept.toCaseFolded();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        folded.text.append(kept.at(i));
        folded.start.append(start);
        folded.end.append(end);
        folded.first.append(i == 0);
    }
}

Folded fold(const QString& text)
{
    Folded folded;
    folded.text.reserve(text.size());
    folded.start.reserve(text.size());
    folded.end.reserve(text.size());
    folded.first.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            appendFolded(folded, QChar::surrogateToUcs4(c, text.at(i + 1)), i, i + 2);
            i += 2;
        } else {
            appendFolded(folded, c.unicode(), i, i + 1);
            i += 1;
        }
    }
    return folded;
}

bool isDroppedMark(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    const char32_t codePoint = c.isHighSurrogate() && at + 1 < text.size() ? QChar::surrogateToUcs4(c, text.at(at + 1))
                                                                           : char32_t(c.unicode());
    return QChar::category(codePoint) == QChar::Mark_NonSpacing;
}

} // namespace

QList<TextRange> ranges(const QString& text, const QString& query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString needle = fold(trimmed).text;
    if (needle.isEmpty())
        return {};

    // The page searches the same transcript again at every refresh and every step: the folded text of
    // the last transcript is kept (per thread), so only the query is folded again.
    thread_local QString lastText;
    thread_local Folded lastFolded;
    if (lastText.isNull() || lastText != text) {
        lastFolded = fold(text);
        lastText = text;
    }
    const Folded& haystack = lastFolded;
    QList<TextRange> found;
    qsizetype from = 0; // in folded units
    while (from < haystack.text.size()) {
        const qsizetype at = haystack.text.indexOf(needle, from);
        if (at < 0)
            break;
        const qsizetype last = at + needle.size() - 1;
        // A match must begin and end on whole characters of the original text.
        const bool endsWhole = last + 1 >= haystack.text.size() || haystack.first[last + 1];
        if (!haystack.first[at] || !endsWhole) {
            from = at + 1;
            continue;
        }
        const qsizetype location = haystack.start[at];
        qsizetype end = haystack.end[last];
        // Marks the comparison ignored belong to the last matched letter.
        while (end < text.size() && isDroppedMark(text, end))
            end += text.at(end).isHighSurrogate() ? 2 : 1;
        found.append({location, end - location});
        const qsizetype next = location + std::max<qsizetype>(end - location, 1);
        from = last + 1;
        while (from < haystack.text.size() && haystack.start[from] < next)
            ++from;
    }
    return found;
}

} // namespace TranscriptSearch
