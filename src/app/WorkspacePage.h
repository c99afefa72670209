#pragma once

#include "tools/VideoTool.h"

#include <QHashFunctions>
#include <QString>

// The page selected in the main window's sidebar. Equality and hashing take the kind and, for a tool
// page, the tool.
struct WorkspacePage {
    enum class Kind { download, transcript, converter, recipes, tool, settings };

    Kind kind = Kind::download;
    VideoTool tool = VideoTool::compress; // meaningful for Kind::tool only

    static WorkspacePage download() { return {Kind::download}; }
    static WorkspacePage transcript() { return {Kind::transcript}; }
    static WorkspacePage converter() { return {Kind::converter}; }
    static WorkspacePage recipes() { return {Kind::recipes}; }
    static WorkspacePage settings() { return {Kind::settings}; }
    static WorkspacePage forTool(VideoTool t) { return {Kind::tool, t}; }

    // The sidebar title and symbol ("Download Videos", "arrow.down.to.line", …; a tool's own title and symbol).
    QString title() const;
    QString symbol() const;
    // A stable text naming the page ("download", "tool:Compress Video", …), used for object names.
    QString key() const;

    bool operator==(const WorkspacePage& other) const
    {
        return kind == other.kind && (kind != Kind::tool || tool == other.tool);
    }
};

inline size_t qHash(const WorkspacePage& page, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(page.kind),
                      page.kind == WorkspacePage::Kind::tool ? static_cast<int>(page.tool) : -1);
}
