#pragma once

#include <QString>

#include <optional>

// The length a converter or tool result is held against. ffmpeg ends a run with status 0 when its input
// ends early (a file still being copied in and cut short, or changed while it was read): the result is then
// a whole, playable file that is only shorter than planned, and only its length tells.
namespace ResultLength {

// Whether a result of measured seconds falls short of planned seconds by more than the tolerance: half a
// second (the last frame or audio packet) plus 1 % of planned (a length the source's header only
// estimates). Never when planned is 0 or less, nor when the result's length is not known.
bool fallsShort(std::optional<double> measured, double planned);

// A length for a message: "0:14", "1:00", "1:02:03" (whole seconds, rounded).
QString clockText(double seconds);

} // namespace ResultLength
