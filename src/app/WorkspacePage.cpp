/*
 * Maps a page to its title, symbol name and text key. Fixed pages have their strings here, while a
 * tool page passes its tool on to the videotool functions.
 */
#include "app/WorkspacePage.h"

QString WorkspacePage::title() const
{
    switch (kind) {
    case Kind::download:
        return QStringLiteral("Download Videos");
    case Kind::transcript:
        return QStringLiteral("YouTube Video to Text");
    case Kind::converter:
        return QStringLiteral("Convert Video");
    case Kind::recipes:
        return QStringLiteral("Recipes");
    case Kind::settings:
        return QStringLiteral("Settings");
    case Kind::tool:
        return videotool::title(tool);
    }
    // Reached only when kind holds a value outside the enum. Leaving out a default case lets the
    // compiler warn when a new kind is not handled.
    return {};
}

QString WorkspacePage::symbol() const
{
    switch (kind) {
    case Kind::download:
        return QStringLiteral("arrow.down.to.line");
    case Kind::transcript:
        return QStringLiteral("text.bubble");
    case Kind::converter:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case Kind::recipes:
        return QStringLiteral("slider.horizontal.3");
    case Kind::settings:
        return QStringLiteral("gearshape");
    case Kind::tool:
        return videotool::symbol(tool);
    }
    return {};
}

QString WorkspacePage::key() const
{
    switch (kind) {
    case Kind::download:
        return QStringLiteral("download");
    case Kind::transcript:
        return QStringLiteral("transcript");
    case Kind::converter:
        return QStringLiteral("converter");
    case Kind::recipes:
        return QStringLiteral("recipes");
    case Kind::settings:
        return QStringLiteral("settings");
    case Kind::tool:
        // The prefix keeps tool keys apart from the fixed ones: a tool with the id "settings"
        // would give "tool:settings".
        return QStringLiteral("tool:") + videotool::id(tool);
    }
    return {};
}
