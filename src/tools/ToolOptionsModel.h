#pragma once

#include "tools/AudioCleanup.h"
#include "tools/CropOptions.h"
#include "tools/SubtitleMode.h"
#include "tools/TrimOptions.h"

#include <QObject>
#include <QString>

// The choices of the tools other than compress, as their options column sets them. Main thread only.
// Each value has a change signal, emitted only when the value changes. Defaults: speed 1.5, trimMode
// trimClip, segmentText "60", canvas landscape1080, subtitleMode selectable, cleanup normalize,
// gifWidth 480, gifFPS 15.
class ToolOptionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(TrimMode trimMode READ trimMode WRITE setTrimMode NOTIFY trimModeChanged)
    Q_PROPERTY(QString segmentText READ segmentText WRITE setSegmentText NOTIFY segmentTextChanged)
    Q_PROPERTY(OutputCanvas canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(SubtitleMode subtitleMode READ subtitleMode WRITE setSubtitleMode NOTIFY subtitleModeChanged)
    Q_PROPERTY(AudioCleanup cleanup READ cleanup WRITE setCleanup NOTIFY cleanupChanged)
    Q_PROPERTY(int gifWidth READ gifWidth WRITE setGifWidth NOTIFY gifWidthChanged)
    Q_PROPERTY(int gifFPS READ gifFPS WRITE setGifFPS NOTIFY gifFPSChanged)
public:
    explicit ToolOptionsModel(QObject* parent = nullptr);

    double speed() const { return m_speed; }
    void setSpeed(double value);
    TrimMode trimMode() const { return m_trimMode; }
    void setTrimMode(TrimMode value);
    QString segmentText() const { return m_segmentText; } // the part length in seconds, as typed
    void setSegmentText(const QString& value);
    // What is wrong with segmentText while it is not a length greater than zero (empty otherwise); changes
    // with segmentTextChanged.
    QString segmentMessage() const;
    OutputCanvas canvas() const { return m_canvas; }
    void setCanvas(OutputCanvas value);
    double canvasRatio() const; // width ÷ height of the canvas
    SubtitleMode subtitleMode() const { return m_subtitleMode; }
    void setSubtitleMode(SubtitleMode value);
    AudioCleanup cleanup() const { return m_cleanup; }
    void setCleanup(AudioCleanup value);
    int gifWidth() const { return m_gifWidth; }
    void setGifWidth(int value);
    int gifFPS() const { return m_gifFPS; }
    void setGifFPS(int value);

Q_SIGNALS:
    void speedChanged();
    void trimModeChanged();
    void segmentTextChanged();
    void canvasChanged();
    void subtitleModeChanged();
    void cleanupChanged();
    void gifWidthChanged();
    void gifFPSChanged();

private:
    double m_speed = 1.5;
    TrimMode m_trimMode = TrimMode::trimClip;
    QString m_segmentText = QStringLiteral("60");
    OutputCanvas m_canvas = OutputCanvas::landscape1080;
    SubtitleMode m_subtitleMode = SubtitleMode::selectable;
    AudioCleanup m_cleanup = AudioCleanup::normalize;
    int m_gifWidth = 480;
    int m_gifFPS = 15;
};
