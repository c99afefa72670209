#pragma once

#include "platform/DesktopServices.h"

// The desktop's file panels and file manager: QFileDialog for the folder and file panels, the file
// manager's org.freedesktop.FileManager1 ShowItems over D-Bus to show a file selected, falling back to
// opening its folder; links open in the default application.
class LinuxDesktopServices final : public platform::DesktopServices {
public:
    std::optional<QString> chooseFolder(const QString& startFolder, const QString& message,
                                        const QString& prompt) override;
    std::optional<QString> chooseFile(const QString& message, const QString& prompt) override;
    std::optional<QStringList> chooseFiles(const QString& prompt, bool allowsMultiple) override;
    std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString& typeName,
                                          const QString& extension) override;
    void reveal(const QString& path) override;
    bool openUrl(const QUrl& url) override;

    // Installs a LinuxDesktopServices as platform::DesktopServices::shared() (called once at start-up).
    static void install();
};
