/*
 * Shows plain text in a read-only editor and marks search hits in it without altering the text.
 * Hits are drawn as extra selections laid over the document, and the current hit is also the
 * editor's real text cursor selection, so its colour comes from the palette that applyLook() sets.
 * Each call of apply() that finds a difference rebuilds the hits, moves the cursor and then stores
 * its arguments for the next comparison.
 */
#include "views/transcript/TranscriptTextView.h"

#include "ui/Theme.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

TranscriptTextView::TranscriptTextView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAccessibleName(QStringLiteral("Transcript text"));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    applyLook();
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptTextView::applyLook);
}

QColor TranscriptTextView::hitColour()
{
    return QColor::fromRgbF(1.0f, 0.8f, 0.0f, 0.35f); // yellow
}

QColor TranscriptTextView::currentHitColour()
{
    return QColor::fromRgbF(1.0f, 0.584f, 0.0f, 0.56f); // orange
}

void TranscriptTextView::applyLook()
{
    setFont(Theme::systemFont(14));
    QPalette p = palette();
    p.setColor(QPalette::Text, Theme::shared().primary());
    // The current hit is the selection: drawn in its orange, so it stands out from the other hits.
    p.setColor(QPalette::Highlight, currentHitColour());
    p.setColor(QPalette::HighlightedText, Theme::shared().primary());
    setPalette(p);
}

void TranscriptTextView::apply(const QString& text, const QList<TextRange>& matches, int activeMatch)
{
    if (text == m_text && matches == m_matches && activeMatch == m_activeMatch)
        return;
    const bool newText = text != m_text;
    // setPlainText() replaces the whole document and with it the root frame's margins, so the
    // inset is set again each time. The empty check gives a first, empty text its inset too.
    if (newText || document()->isEmpty()) {
        setPlainText(text);
        QTextFrameFormat inset = document()->rootFrame()->frameFormat();
        inset.setLeftMargin(15);
        inset.setRightMargin(15);
        inset.setTopMargin(14);
        inset.setBottomMargin(14);
        document()->rootFrame()->setFrameFormat(inset);
    }

    QList<QTextEdit::ExtraSelection> highlights;
    highlights.reserve(matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        QTextEdit::ExtraSelection hit;
        hit.cursor = QTextCursor(document());
        // The first call drops the anchor, the second drags the position to the end: location 5
        // and length 3 select the characters 5, 6 and 7.
        hit.cursor.setPosition(int(matches[i].location));
        hit.cursor.setPosition(int(matches[i].location + matches[i].length), QTextCursor::KeepAnchor);
        hit.format.setBackground(i == activeMatch ? currentHitColour() : hitColour());
        highlights.append(hit);
    }
    setExtraSelections(highlights);

    QTextCursor cursor(document());
    // An index outside the list, such as 0 with no hits, counts as no current hit.
    if (activeMatch >= 0 && activeMatch < matches.size()) {
        const TextRange& current = matches[activeMatch];
        cursor.setPosition(int(current.location));
        cursor.setPosition(int(current.location + current.length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        ensureCursorVisible();
    } else {
        // Moving the cursor scrolls to it; the same text without a current hit keeps its scroll position.
        const int scrolled = verticalScrollBar()->value();
        cursor.setPosition(0);
        setTextCursor(cursor);
        verticalScrollBar()->setValue(newText ? 0 : scrolled);
    }

    m_text = text;
    m_matches = matches;
    m_activeMatch = activeMatch;
}
