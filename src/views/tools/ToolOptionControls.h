#pragma once

#include "tools/TrimOptions.h"

#include <QLocale>
#include <QString>
#include <QWidget>

class CoalescedRefresh;
class CompressOptions;
class QLabel;
class QSlider;
class VideoToolsModel;

namespace tooloptions {
class OptionPicker;
class SecondsField;

// "Playback speed: 1.50×": two fraction digits in the given locale.
QString speedHeading(double speed, const QLocale& locale = QLocale());
// "Zoom · 1.00×": always a full stop.
QString zoomCaption(double zoom);
// The trim tool's range group by its mode: the start and end fields for trimClip, the part length for
// splitIntoParts, the markers caption for splitAtMarkers.
enum class TrimGroup { range, partLength, markers };
TrimGroup trimGroup(TrimMode trimMode);
} // namespace tooloptions

// The settings of the selected tool, as the options column's card shows them: the compress settings,
// or the few controls and notes of each other tool. Every control writes its model field at once and
// follows the model, so a change made elsewhere (the crop overlay, a split marker) shows here too.
class ToolOptionControls : public QWidget {
    Q_OBJECT
public:
    explicit ToolOptionControls(VideoToolsModel* model, QWidget* parent = nullptr);

    // Runs pending refreshes (tests read the controls right after changing the model).
    void flush();

    // The compress settings (compress only, else null).
    CompressOptions* compress() const { return m_compress; }
    // Controls by title ("Action", "Canvas", "Width"…), null when the tool has none of that title.
    tooloptions::OptionPicker* picker(const QString& title) const;
    tooloptions::SecondsField* secondsField(const QString& title) const;
    QSlider* speedSlider() const { return m_speed; }
    QLabel* speedHeading() const { return m_speedHeading; }
    QSlider* zoomSlider() const { return m_zoom; }
    QSlider* horizontalSlider() const { return m_cropX; }
    QSlider* verticalSlider() const { return m_cropY; }
    QLabel* zoomCaption() const { return m_zoomCaption; }

private:
    void buildSpeed();
    void buildTrim();
    void buildCrop();
    void buildSubtitles();
    void buildCleanup();
    void buildGif();
    tooloptions::OptionPicker* addPicker(const QString& title, const QStringList& choices,
                                         std::function<void(int index)> write);
    tooloptions::SecondsField* addSecondsField(const QString& title, QWidget* parent,
                                               std::function<void(const QString&)> write);
    void addNote(const QString& text);
    void refreshRangeFields();
    void refresh();

    VideoToolsModel* m_model;
    CoalescedRefresh* m_refresh;
    CompressOptions* m_compress = nullptr;
    QList<tooloptions::OptionPicker*> m_pickers;
    QList<tooloptions::SecondsField*> m_fields;
    QSlider* m_speed = nullptr;
    QLabel* m_speedHeading = nullptr;
    QWidget* m_trimRange = nullptr;
    QWidget* m_trimParts = nullptr;
    QLabel* m_trimMarkers = nullptr;
    QSlider* m_zoom = nullptr;
    QSlider* m_cropX = nullptr;
    QSlider* m_cropY = nullptr;
    QLabel* m_zoomCaption = nullptr;
    QLabel* m_subtitleCaption = nullptr;
};
