/*
 * Derives the preview's loop, mute and rate from the tool and its settings without touching an
 * editor; a separate step writes the result to one.
 */
#include "views/tools/EditorPlaybackOptions.h"

#include <algorithm>
#include <cmath>

EditorPlaybackOptions editorPlaybackOptions(VideoTool tool, bool selectsRange, bool loopSelection, double speed,
                                            double duration, double rangeStart, double rangeEnd)
{
    EditorPlaybackOptions options;
    if (selectsRange && loopSelection) {
        // Clipping comes before the check, so in a 10 s video a range of 4 to 15 loops 4 to 10,
        // while 12 to 15 collapses to 10 to 10 and loops nothing.
        const double lower = std::min(rangeStart, duration);
        const double upper = std::min(rangeEnd, duration);
        if (std::isfinite(lower) && std::isfinite(upper) && upper > lower)
            options.loop = VideoEditorModel::LoopRange{lower, upper};
    }
    options.muted = tool == VideoTool::removeAudio || tool == VideoTool::gif;
    // The speed is rounded to float and widened again, so 1.1 becomes the nearest float value, not
    // the double 1.1.
    options.rate = tool == VideoTool::speed ? double(float(speed)) : 1.0;
    return options;
}

bool editorSelectsRange(VideoTool tool, TrimMode trimMode)
{
    return tool == VideoTool::gif || (tool == VideoTool::trimSplit && trimMode == TrimMode::trimClip);
}

void applyPlaybackOptions(VideoEditorModel& editor, const EditorPlaybackOptions& options)
{
    editor.setLoopRange(options.loop);
    editor.setMuted(options.muted);
    editor.setPlaybackRate(options.rate);
}
