#pragma once

#include "ui/CoalescedRefresh.h"

#include <QWidget>

class AppModel;
class PrimaryButton;

// The Download bar under the quality panel: "Download video" or "Download audio", enabled by
// canDownload.
class DownloadBar : public QWidget {
    Q_OBJECT
public:
    explicit DownloadBar(AppModel* model, QWidget* parent = nullptr);
    PrimaryButton* button() const
    {
        m_refresh->flush();
        return m_button;
    }

private:
    void refresh();
    AppModel* m_model;
    CoalescedRefresh* m_refresh;
    PrimaryButton* m_button;
};
