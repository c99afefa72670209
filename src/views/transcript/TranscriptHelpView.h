#pragma once

#include <QScrollArea>

// The transcript page's guide in the detail column: a heading, three numbered steps and a note on the
// limits of captions. No state, no actions; scrolls when the column is too low.
class TranscriptHelpView : public QScrollArea {
    Q_OBJECT
public:
    explicit TranscriptHelpView(QWidget* parent = nullptr);
};
