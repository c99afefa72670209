#pragma once

#include "quickdownload/CardState.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class DownloadQueueModel;
class ClipboardNotchController;
class QHBoxLayout;
class QLabel;
class QMenu;
class ThumbnailView;

namespace quickcard {
class CardButton;
class Spinner;
} // namespace quickcard

// The quick-download card: a black card with a notch-like outline showing the copied video's picture,
// title and chosen quality, the audio switch, the folder and quality menus, the main button and one
// status line. It keeps no state of its own: every refresh reads the controller and the queued job (see
// CardState), and every control calls a controller operation. Changes of one event-loop turn cause one
// refresh.
class NotchDownloadView : public QWidget {
    Q_OBJECT
public:
    NotchDownloadView(ClipboardNotchController* controller, DownloadQueueModel* queue, int topInset,
                      QWidget* parent = nullptr);

    // The card's outline in a rectangle: top corners rounded by quadratic curves of 14, bottom ones of 34.
    static QPainterPath cardShape(const QRectF& rect);

    // The state shown now (tests).
    const CardState& state() const { return m_state; }
    int refreshCount() const { return m_refreshCount; }
    // Runs a pending refresh at once (tests).
    void refreshNow();

    quickcard::CardButton* primaryButton() const { return m_primary; }
    quickcard::CardButton* audioButton() const { return m_audio; }
    quickcard::CardButton* folderButton() const { return m_folder; }
    quickcard::CardButton* qualityButton() const { return m_quality; }
    quickcard::CardButton* closeButton() const { return m_close; }
    quickcard::CardButton* optionsButton() const { return m_options; }
    quickcard::CardButton* openButton() const { return m_open; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* statusLabel() const { return m_statusText; }
    QLabel* durationBadge() const { return m_badge; }
    ThumbnailView* picture() const { return m_picture; }
    QMenu* qualityMenu() const { return m_qualityMenu; }
    QMenu* optionsMenu() const { return m_optionsMenu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPreviewRow();
    QHBoxLayout* buildHeader();
    QHBoxLayout* buildActionRow();
    QWidget* buildDownloadControl();
    QWidget* buildStatusRow();
    void connectBindings();
    void scheduleRefresh();
    void refresh();
    void runPrimaryAction();
    void rebuildQualityMenu();

    QPointer<ClipboardNotchController> m_controller;
    QPointer<DownloadQueueModel> m_queue;
    int m_topInset;
    CardState m_state;
    bool m_refreshPending = false;
    int m_refreshCount = 0;

    QWidget* m_content = nullptr;
    ThumbnailView* m_picture = nullptr;
    quickcard::Spinner* m_pictureSpinner = nullptr;
    QLabel* m_badge = nullptr;
    quickcard::CardButton* m_options = nullptr;
    QMenu* m_optionsMenu = nullptr;
    quickcard::CardButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    quickcard::CardButton* m_audio = nullptr;
    quickcard::CardButton* m_folder = nullptr;
    QWidget* m_downloadControl = nullptr;
    quickcard::CardButton* m_primary = nullptr;
    quickcard::CardButton* m_quality = nullptr;
    QMenu* m_qualityMenu = nullptr;
    QLabel* m_statusSymbol = nullptr;
    quickcard::Spinner* m_statusSpinner = nullptr;
    QLabel* m_statusText = nullptr;
    quickcard::CardButton* m_open = nullptr;
};
