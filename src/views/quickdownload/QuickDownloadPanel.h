#pragma once

#include "quickdownload/QuickDownloadPanelHost.h"
#include "views/quickdownload/NotchDownloadView.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class AppModel;
class ClipboardNotchController;
class QScreen;

// The window that carries the quick-download card, and the controller's window side: a frameless tool
// window titled "Vantle Quick Download" that stays on top of other windows, shows without taking the
// focus (but takes it when clicked, for Esc and the folder sheet), sits at the top centre of the
// available area of the chosen screen and, where the window manager supports it, on every desktop and
// outside the taskbar and the window cycle. The card's outline is painted on a translucent window; without
// a compositor the window is masked to it. Esc dismisses the card.
class QuickDownloadPanel : public QWidget, public QuickDownloadPanelHost {
    Q_OBJECT
public:
    explicit QuickDownloadPanel(ClipboardNotchController* controller, QWidget* parent = nullptr);
    ~QuickDownloadPanel() override;

    // ---- QuickDownloadPanelHost ----
    void showPanel() override;
    void orderOut() override;
    bool isPanelVisible() const override;
    bool hasPanel() const override { return m_created; }
    std::optional<QString> screenUnderPointer() const override;
    bool hasModalWindow() const override;
    void beginFolderSheet(const QString& startFolder, std::function<void(std::optional<QString>)> done) override;
    void endFolderSheet() override;

    // The card shown now (rebuilt by every showPanel); null before the first.
    NotchDownloadView* card() const { return m_card; }
    QFileDialog* folderSheet() const { return m_sheet; }
    // The screen the panel goes on: the controller's screen, else the primary one, else the first.
    QScreen* targetScreen() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyWindowSystemHints();
    void watchScreens();

    QPointer<ClipboardNotchController> m_controller;
    QPointer<NotchDownloadView> m_card;
    QPointer<QFileDialog> m_sheet;
    std::function<void(std::optional<QString>)> m_sheetDone;
    bool m_created = false;
};
