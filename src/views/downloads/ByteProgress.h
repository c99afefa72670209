#pragma once

#include "views/downloads/QueueRowStage.h"

#include <QDateTime>
#include <QString>

// The texts and the bar of one part's byte progress ("Video", "Audio" or "Download"), as pure functions
// of the part's numbers. Byte values are clamped to 0…2^62 and cut to whole bytes; the total is known
// when it is at least one byte; "≈ " marks an estimated total.
namespace byteprogress {

enum class Bar { filled, indeterminate, track };

qint64 wholeBytes(double value);
bool totalKnown(const QueueRowStage& stage);
// 0 without a positive total; else downloaded / total, at most 0.999 until the part has finished.
double fillFraction(const QueueRowStage& stage);
// "42.0%", "≈ 42.0%" for an estimate.
QString percent(const QueueRowStage& stage);
// "Waiting" before the part starts; the percentage once it runs with a known total; else empty.
QString stateText(const QueueRowStage& stage);
Bar bar(const QueueRowStage& stage);
bool showsDetails(const QueueRowStage& stage);
// "12 MB / ≈ 40 MB" or "12 MB downloaded"; and "≈ 28 MB left" (empty without a known total).
QString detailsLeading(const QueueRowStage& stage);
QString detailsTrailing(const QueueRowStage& stage);
// What assistive technology reads after the title.
QString accessibilityValue(const QueueRowStage& stage);

} // namespace byteprogress

// The spring the completion badge pops in with (response 0.3 s, damping fraction 0.78): its value at
// `seconds` after the start, 0 at the start, settling at 1 with a small overshoot.
namespace completionmark {

double spring(double seconds);
// How long the spring is run before it is set to rest.
constexpr int kSpringMs = 500;
// The badge appears at once: no completion time, a completion 2.0 s old or older, or Reduce Motion.
bool revealsAtOnce(const std::optional<QDateTime>& completedAt, const QDateTime& now, bool reduceMotion);
// The delay before the spring starts.
constexpr int kRevealDelayMs = 25;

} // namespace completionmark
