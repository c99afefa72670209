#pragma once

#include <QWidget>

class CoalescedRefresh;
class QLabel;
class QScrollArea;
class QPlainTextEdit;
class QuietSurface;
class SecondaryButton;
class ToolOptionControls;
class ToolRunButton;
class VideoToolsModel;

// The options column of a video tool, beside its page: the heading, a card with the tool's settings,
// the output folder with "Change folder…", the run button and a footnote, in one scrolling column.
// It starts no work of its own: its controls write the model and its buttons call the model's
// chooseOutputDirectory(), start() and cancel().
class VideoToolsOptionsView : public QWidget {
    Q_OBJECT
public:
    explicit VideoToolsOptionsView(VideoToolsModel* model, QWidget* parent = nullptr);

    // Runs pending refreshes (for code that reads the column right after changing the model).
    void flush();

    VideoToolsModel* model() const { return m_model; }
    QuietSurface* settingsCard() const { return m_card; }
    ToolOptionControls* controls() const { return m_controls; }
    QPlainTextEdit* folderText() const { return m_folder; }
    SecondaryButton* changeFolderButton() const { return m_changeFolder; }
    ToolRunButton* runButton() const { return m_run; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void refresh();

    VideoToolsModel* m_model;
    CoalescedRefresh* m_refresh;
    QScrollArea* m_scroll;
    QuietSurface* m_card;
    ToolOptionControls* m_controls;
    QPlainTextEdit* m_folder;
    SecondaryButton* m_changeFolder;
    ToolRunButton* m_run;
};
