#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace platform {

// The desktop's file panels and file manager: choosing a folder or a file, showing a file in the file
// manager, opening a link. Models call these through DesktopServices::shared(), so they stay free of the GUI
// modules and their tests never open a dialog.
//
// The application installs the real implementation (file dialogs, the file manager over D-Bus) at
// start-up with setShared(). Until then, and in tests that install nothing, shared() is a quiet stand-in:
// every panel is cancelled, reveal and openUrl do nothing.
//
// Main thread only.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // The file and folder panels show their message (the guidance for the choice) as the window title and
    // their prompt as the label of the button that accepts the choice; an empty text leaves the panel's
    // own.
    //
    // A modal folder panel: folders only, may create folders, one selection, opening at startFolder.
    // The chosen folder's absolute path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString& startFolder, const QString& message = {},
                                                const QString& prompt = {}) = 0;
    // A modal file panel: files only, one selection, any file type. The chosen file's absolute path, or
    // nothing when the user cancelled.
    virtual std::optional<QString> chooseFile(const QString& message, const QString& prompt = {}) = 0;
    // A modal file panel with the given prompt: files only, any file type, several at once when
    // allowsMultiple. The chosen files' absolute paths in the panel's order, or nothing when the user
    // cancelled. The default asks chooseFile for one file.
    virtual std::optional<QStringList> chooseFiles(const QString& prompt, bool allowsMultiple);
    // A modal save panel for one file of a single type (e.g. "Plain text", "txt"), suggesting
    // suggestedName. The chosen file's absolute path (the panel has asked before naming an existing
    // file), or nothing when the user cancelled. The quiet stand-in, and any implementation without
    // save panels, cancels.
    virtual std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString& typeName,
                                                  const QString& extension);
    // Shows the file manager with the file at path selected (or, where that cannot be done, its folder).
    virtual void reveal(const QString& path) = 0;
    // Opens a link in the user's default application for it. Returns false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;

    // The implementation in use.
    static DesktopServices& shared();
    // Installs an implementation; nullptr goes back to the quiet stand-in.
    static void setShared(std::shared_ptr<DesktopServices> desktop);
};

} // namespace platform
