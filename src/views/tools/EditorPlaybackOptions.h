#pragma once

#include "editor/VideoEditorModel.h"
#include "tools/TrimOptions.h"
#include "tools/VideoTool.h"

#include <optional>

// What the preview plays for a tool: the loop over the selected range, muted sound and the rate.
struct EditorPlaybackOptions {
    std::optional<VideoEditorModel::LoopRange> loop;
    bool muted = false;
    double rate = 1.0;
    bool operator==(const EditorPlaybackOptions&) const = default;
};

// The range tools (GIF, and trim in trimClip mode) loop over the range while loopSelection is on,
// clipped to the length; an empty, inverted or unreadable range loops nothing. The GIF and remove-audio
// tools play muted; the speed tool plays at its speed.
EditorPlaybackOptions editorPlaybackOptions(VideoTool tool, bool selectsRange, bool loopSelection, double speed,
                                            double duration, double rangeStart, double rangeEnd);
// Whether the tool's timeline selects a range: the GIF tool, and trim in trimClip mode.
bool editorSelectsRange(VideoTool tool, TrimMode trimMode);
// Writes the options to the editor.
void applyPlaybackOptions(VideoEditorModel& editor, const EditorPlaybackOptions& options);
