#pragma once

#include "tools/RecentCompressionOutput.h"

#include <QWidget>

#include <optional>

class QLabel;
class SecondaryButton;
class VideoToolsModel;

// One remembered compression output: its name, container, size, quality and saving, the day it was made,
// and buttons to open it or show it in the file manager (both off while the file is missing). Opening a
// file that no application takes reports "This output could not be opened." through the model's error.
class RecentOutputRow : public QWidget {
    Q_OBJECT
public:
    RecentOutputRow(VideoToolsModel& model, const RecentCompressionOutput& output, bool exists,
                    QWidget* parent = nullptr);

    void setOutput(const RecentCompressionOutput& output, bool exists);
    RecentCompressionOutput output() const { return m_output; }

    // "MP4 · 1.2 MB · Standard", or "File moved or removed" when the file is missing.
    static QString detailsText(const RecentCompressionOutput& output, bool exists);
    // "· 40% smaller": only for a present file with a known, larger source size. The percentage is cut
    // toward zero, so 999 of 1000 bytes read "· 0% smaller".
    static std::optional<QString> savingText(const RecentCompressionOutput& output, bool exists);

    QLabel* detailsLabel() const { return m_details; }
    QLabel* savingLabel() const { return m_saving; }
    QLabel* dateLabel() const { return m_date; }
    SecondaryButton* openButton() const { return m_open; }
    SecondaryButton* revealButton() const { return m_reveal; }

private:
    void open();
    void reveal();

    VideoToolsModel& m_model;
    RecentCompressionOutput m_output;
    QLabel* m_name;
    QLabel* m_details;
    QLabel* m_saving;
    QLabel* m_date;
    SecondaryButton* m_open;
    SecondaryButton* m_reveal;
};
