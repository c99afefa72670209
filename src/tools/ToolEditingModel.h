#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class VideoEditorModel;

// What the editor panel sets on a tool page: the range as typed or dragged, the crop window and the split
// markers. Main thread only. Each value has a change signal, emitted only when the value changes; the
// derived values (rangeStart, rangeEnd and the message of each range text, startMessage and endMessage)
// are announced by rangeChanged(), also when the editor's duration changes.
//   startText ("0"), endText ("10")   the range in seconds, as typed
//   cropX / cropY (0.5), cropZoom (1.0)  the crop window: 0 flush left/top … 1 flush right/bottom; 1 … 4
//   splitTimes                        split markers, ascending
class ToolEditingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY startTextChanged)
    Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY endTextChanged)
    Q_PROPERTY(double cropX READ cropX WRITE setCropX NOTIFY cropXChanged)
    Q_PROPERTY(double cropY READ cropY WRITE setCropY NOTIFY cropYChanged)
    Q_PROPERTY(double cropZoom READ cropZoom WRITE setCropZoom NOTIFY cropZoomChanged)
    Q_PROPERTY(QList<double> splitTimes READ splitTimes WRITE setSplitTimes NOTIFY splitTimesChanged)
public:
    // editor: the page's editor, whose duration ends an open range; it outlives this model.
    explicit ToolEditingModel(VideoEditorModel* editor, QObject* parent = nullptr);

    QString startText() const { return m_startText; }
    void setStartText(const QString& value);
    QString endText() const { return m_endText; }
    void setEndText(const QString& value);
    double cropX() const { return m_cropX; }
    void setCropX(double value);
    double cropY() const { return m_cropY; }
    void setCropY(double value);
    double cropZoom() const { return m_cropZoom; }
    void setCropZoom(double value);
    QList<double> splitTimes() const { return m_splitTimes; }
    void setSplitTimes(QList<double> value); // kept ascending

    // A typed number: the whole text is one decimal number with a point (optional sign and exponent);
    // no blanks, no other characters. Never depends on the locale.
    static std::optional<double> readNumber(const QString& text);
    // What a range field shows under its text: that it is not a time (not a number, or below 0), or that
    // it lies past the end of the editor's clip (cliprange::isPastEnd); empty for a time inside the clip
    // or while the clip's length is unknown. A run uses the texts as typed, so a field that names its
    // text here is one the run refuses.
    QString startMessage() const;
    QString endMessage() const;

    // The selection the editor panel shows, always inside the clip once the editor knows its length
    // (0 … duration, start ≤ end); without a length only start ≥ 0 and start ≤ end hold. A run does not
    // use it: it takes the typed texts.
    double rangeStart() const; // startText, 0 when not a number or negative
    double rangeEnd() const;   // endText (else the editor's duration), never below rangeStart

Q_SIGNALS:
    void startTextChanged();
    void endTextChanged();
    void cropXChanged();
    void cropYChanged();
    void cropZoomChanged();
    void splitTimesChanged();
    void rangeChanged();

private:
    VideoEditorModel* const m_editor;
    QString m_startText = QStringLiteral("0");
    QString m_endText = QStringLiteral("10");
    double m_cropX = 0.5;
    double m_cropY = 0.5;
    double m_cropZoom = 1.0;
    QList<double> m_splitTimes;
};
