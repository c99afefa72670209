#pragma once

#include "platform/DesktopServices.h"

#include <QString>
#include <QStringList>

#include <optional>

// A platform workspace whose save panel answers with a path set by the test (none: cancelled) and
// remembers what it was asked.
class SavePanelDesktopServices final : public platform::DesktopServices {
public:
    std::optional<QString> answer;
    QStringList asked; // suggested names

    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString&, const QString&) override
    {
        asked << suggestedName;
        return answer;
    }
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
};
