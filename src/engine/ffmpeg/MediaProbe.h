#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"

#include <QString>

class AnalysisControl;

// The one ffprobe reader of local media files, for the converter, the video tools and the editor.
namespace MediaProbe {

// Runs ffprobe at ffprobePath on the file at path (made absolute) and reads its report; fileSize is left
// at 0. With a control, ffprobe is launched through it and a cancelled run throws CancellationError.
// Throws platform::ProcessStartError when ffprobe cannot start, DownloadError::commandFailed("This file
// does not contain readable media.") when ffprobe fails or its report lists no usable streams, and
// std::runtime_error with the parser's text when the report is not JSON.
ConversionMediaInfo read(const QString& ffprobePath, const QString& path, AnalysisControl* control = nullptr);

} // namespace MediaProbe
