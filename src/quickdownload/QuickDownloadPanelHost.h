#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the quick-download controller asks of the window system: the floating panel that carries the
// card, the screen under the pointer, modal windows and the folder sheet. The views layer implements it
// (views/quickdownload/QuickDownloadPanel); tests use a stand-in. Main thread only.
class QuickDownloadPanelHost {
public:
    virtual ~QuickDownloadPanelHost() = default;

    // Creates the panel on first use, then sizes, fills, places it on the controller's screen and shows it
    // without taking the focus. Does nothing when there is no screen.
    virtual void showPanel() = 0;
    // Hides the panel without destroying it.
    virtual void orderOut() = 0;
    // The panel exists and is visible.
    virtual bool isPanelVisible() const = 0;
    virtual bool hasPanel() const = 0;

    // The name of the screen under the pointer; nothing when no screen holds it.
    virtual std::optional<QString> screenUnderPointer() const = 0;
    // The application shows a modal window.
    virtual bool hasModalWindow() const = 0;

    // Opens the folder chooser on the panel (folders only, may create folders, one selection, starting in
    // startFolder, button "Choose folder"). done runs once on the main thread with the chosen folder's path,
    // or nothing when cancelled or ended by endFolderSheet().
    virtual void beginFolderSheet(const QString& startFolder, std::function<void(std::optional<QString>)> done) = 0;
    // Ends an open folder sheet with the cancel response.
    virtual void endFolderSheet() = 0;
};
