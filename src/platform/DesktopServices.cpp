/*
 * Keeps one process-wide slot for the desktop implementation and hands out a reference to it,
 * falling back to a static object whose panels report a cancelled choice.
 */
#include "platform/DesktopServices.h"

namespace platform {

namespace {

// Cancels every panel and opens nothing.
class QuietDesktopServices final : public DesktopServices {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
};

// Made on first use, so it is ready even for a call during static initialisation.
std::shared_ptr<DesktopServices>& installed()
{
    static std::shared_ptr<DesktopServices> desktop;
    return desktop;
}

} // namespace

std::optional<QString> DesktopServices::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

// The flag is ignored: even with true the list holds one path, and a cancelled panel gives
// nullopt, not an empty list.
std::optional<QStringList> DesktopServices::chooseFiles(const QString& prompt, bool)
{
    const std::optional<QString> file = chooseFile(prompt);
    if (!file)
        return std::nullopt;
    return QStringList{*file};
}

DesktopServices& DesktopServices::shared()
{
    static QuietDesktopServices quiet;
    const std::shared_ptr<DesktopServices>& current = installed();
    if (current)
        return *current;
    return quiet;
}

void DesktopServices::setShared(std::shared_ptr<DesktopServices> desktop)
{
    installed() = std::move(desktop);
}

} // namespace platform
