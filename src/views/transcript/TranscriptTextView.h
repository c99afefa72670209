#pragma once

#include "transcript/TranscriptSearch.h"

#include <QTextEdit>

// The transcript, read-only and selectable, with every search hit on a yellow background and the
// current one on orange, selected and scrolled into view. apply() does nothing when text, hits and
// current hit are those it applied last, so unrelated refreshes of the page keep the user's own
// selection and the scroll position.
class TranscriptTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit TranscriptTextView(QWidget* parent = nullptr);

    void apply(const QString& text, const QList<TextRange>& matches, int activeMatch);

    static QColor hitColour();
    static QColor currentHitColour();

private:
    void applyLook();

    QString m_text;
    QList<TextRange> m_matches;
    int m_activeMatch = -1;
};
