#pragma once

#include <QList>
#include <QString>

// The clips of a merge sequence laid end to end in their order: where each starts in the sequence and
// which clip shows a given second. A plain value.
struct SequenceLayout {
    struct Part {
        QString clip;     // the clip as given
        QString playback; // the file that is played: the clip or its compatible preview
        double start = 0; // seconds into the sequence
        double length = 0;
        double frameRate = 30;
    };
    // A second of the sequence as a clip and a time inside it.
    struct Position {
        int part = -1;
        double clipTime = 0;
    };

    // Appends a clip after the last one.
    void append(const QString& clip, const QString& playback, double length, double frameRate);

    bool isEmpty() const { return parts.isEmpty(); }
    double duration() const;
    QList<double> starts() const;
    // The clip that shows seconds (clamped to the sequence) and the time inside it. A join belongs to the
    // clip that starts there; the very end to the last clip. Part -1 for an empty sequence.
    Position locate(double seconds) const;

    QList<Part> parts;
};
