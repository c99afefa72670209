#pragma once

#include <QString>

// The items of the row's context menu.
enum class QueueRowMenuItem { showInFolder, convert, retry, sessionSettings };

// One entry of the row's context menu.
struct QueueRowMenuEntry {
    QueueRowMenuItem item;
    QString title;
    bool enabled = true;
    bool operator==(const QueueRowMenuEntry&) const = default;
};
