#pragma once

#include <QWidget>

class CoalescedRefresh;
class QCheckBox;
class QLabel;
class SecondaryButton;
class VideoToolsModel;

// The in and out points of a range tool (GIF, and trim in "Trim clip" mode) set from the playhead, the
// "Loop selection" switch of the preview, and a row reading the range: "IN  00:01.50", the selected
// length and "OUT  00:04.00". Disabled as a whole while the tool runs or the preview cannot play.
// The loop switch belongs to the editor panel: it starts on and only changes what the preview plays.
// The model must outlive the view.
class EditorRangeControls : public QWidget {
    Q_OBJECT
public:
    explicit EditorRangeControls(VideoToolsModel& model, QWidget* parent = nullptr);

    SecondaryButton* setInButton() const { return m_setIn; }
    SecondaryButton* setOutButton() const { return m_setOut; }
    QCheckBox* loopSwitch() const { return m_loop; }
    QString inText() const;
    QString lengthText() const;
    QString outText() const;

    bool loopSelection() const;
    void setLoopSelection(bool on);

    // Applies the model's state now instead of on the next turn of the event loop.
    void refreshNow();

Q_SIGNALS:
    void loopSelectionChanged(bool on);

private:
    void refresh();

    VideoToolsModel& m_model;
    SecondaryButton* m_setIn;
    SecondaryButton* m_setOut;
    QCheckBox* m_loop;
    QLabel* m_in;
    QLabel* m_length;
    QLabel* m_out;
    CoalescedRefresh* m_refresh;
};
