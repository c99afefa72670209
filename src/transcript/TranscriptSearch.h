#pragma once

#include <QList>
#include <QString>

// One occurrence of the search text, in UTF-16 code units of the searched text (as QString counts).
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const TextRange&) const = default;
};

// Finding the search text in a transcript.
namespace TranscriptSearch {

// Every occurrence of the query (trimmed) in the text, in order and never overlapping, compared without
// regard to letter case and diacritic marks. A range covers the text as found, which can be longer or
// shorter than the query (a decomposed accent, a folded letter). An empty or blank query finds nothing.
QList<TextRange> ranges(const QString& text, const QString& query);

} // namespace TranscriptSearch
