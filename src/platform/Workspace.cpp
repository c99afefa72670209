#include "platform/Workspace.h"

namespace platform {

namespace {

// Cancels every panel and opens nothing.
class QuietWorkspace final : public Workspace {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
};

std::shared_ptr<Workspace>& installed()
{
    static std::shared_ptr<Workspace> workspace;
    return workspace;
}

} // namespace

std::optional<QString> Workspace::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<QStringList> Workspace::chooseFiles(const QString& prompt, bool)
{
    const std::optional<QString> file = chooseFile(prompt);
    if (!file)
        return std::nullopt;
    return QStringList{*file};
}

Workspace& Workspace::shared()
{
    static QuietWorkspace quiet;
    const std::shared_ptr<Workspace>& current = installed();
    if (current)
        return *current;
    return quiet;
}

void Workspace::setShared(std::shared_ptr<Workspace> workspace)
{
    installed() = std::move(workspace);
}

} // namespace platform
