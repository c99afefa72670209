/*
 * Turns a part's raw byte counts into the texts and bar state that the progress row draws, and
 * times the completion badge. The counts are doubles and may be fractional, NaN or out of range,
 * so wholeBytes cleans them before they are compared as totals or shown as sizes. totalKnown then
 * decides between a percentage with bytes left and a plain downloaded amount. Nothing here keeps
 * state.
 */
#include "views/downloads/ByteProgress.h"

#include "engine/common/ByteText.h"

#include <cmath>

namespace {

constexpr double kLargest = 4'611'686'018'427'387'904.0; // 2^62

QString estimateMark(const QueueRowStage& stage)
{
    return stage.totalIsEstimated ? QStringLiteral("\u2248 ") : QString();
}

} // namespace

namespace byteprogress {

// NaN is tested by name because it fails each comparison and would reach the cast, which is
// undefined for it as it is for values too large for the type. 1536.9 becomes 1536.
qint64 wholeBytes(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= kLargest)
        return qint64(1) << 62;
    return qint64(value);
}

// A total below one byte, such as 0.4, is cut to 0 and counts as unknown.
bool totalKnown(const QueueRowStage& stage)
{
    return wholeBytes(stage.totalBytes) >= 1;
}

double fillFraction(const QueueRowStage& stage)
{
    // Written as a negation so that a NaN total also ends here.
    if (!(stage.totalBytes > 0))
        return 0;
    const double q = stage.downloadedBytes / stage.totalBytes;
    if (std::isnan(q) || q < 0)
        return 0;
    // An unfinished part stops at 99.9%, even when more has arrived than the total says: 120 of
    // 100 gives 0.999. Finishing only lifts the cap, so 50 of 100 still gives 0.5.
    return std::min(q, stage.finished ? 1.0 : 0.999);
}

QString percent(const QueueRowStage& stage)
{
    return estimateMark(stage) + QString::asprintf("%.1f%%", fillFraction(stage) * 100.0);
}

QString stateText(const QueueRowStage& stage)
{
    if (!stage.started && !stage.finished)
        return QStringLiteral("Waiting");
    if (totalKnown(stage))
        return percent(stage);
    return QString();
}

// A known total wins even before the part starts. Only a running part without one is
// indeterminate; a waiting or finished one shows the bare track.
Bar bar(const QueueRowStage& stage)
{
    if (totalKnown(stage))
        return Bar::filled;
    if (stage.started && !stage.finished)
        return Bar::indeterminate;
    return Bar::track;
}

bool showsDetails(const QueueRowStage& stage)
{
    return stage.started || stage.finished;
}

QString detailsLeading(const QueueRowStage& stage)
{
    const qint64 downloaded = wholeBytes(stage.downloadedBytes);
    if (!totalKnown(stage))
        return ByteText::size(downloaded) + QStringLiteral(" downloaded");
    return ByteText::size(downloaded) + QStringLiteral(" / ") + estimateMark(stage) +
           ByteText::size(wholeBytes(stage.totalBytes));
}

QString detailsTrailing(const QueueRowStage& stage)
{
    if (!totalKnown(stage))
        return QString();
    // More bytes than the total can arrive, so 100 - 120 shows as 0 left. Both values lie within 0
    // to 2^62, so the subtraction cannot overflow.
    const qint64 difference = wholeBytes(stage.totalBytes) - wholeBytes(stage.downloadedBytes);
    return estimateMark(stage) + ByteText::size(difference < 1 ? 0 : difference) + QStringLiteral(" left");
}

QString accessibilityValue(const QueueRowStage& stage)
{
    const QString downloaded = ByteText::size(wholeBytes(stage.downloadedBytes)) + QStringLiteral(" downloaded");
    if (!totalKnown(stage))
        return downloaded;
    return (stage.totalIsEstimated ? QStringLiteral("Estimated ") : QString()) + percent(stage) + QStringLiteral(", ") +
           downloaded;
}

} // namespace byteprogress

namespace completionmark {

// Closed-form response of an underdamped spring released at rest; the damping must stay below 1,
// or the damped frequency is no longer a positive number to divide by. It peaks at about 1.02 near
// 0.24 s, and at 0.5 s, where kSpringMs ends the run, it is within 0.001 of 1.
double spring(double seconds)
{
    if (seconds <= 0)
        return 0;
    constexpr double kResponse = 0.3;
    constexpr double kDamping = 0.78;
    const double omega = 2 * M_PI / kResponse;
    const double damped = omega * std::sqrt(1 - kDamping * kDamping);
    const double decay = std::exp(-kDamping * omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) + (kDamping * omega / damped) * std::sin(damped * seconds));
}

bool revealsAtOnce(const std::optional<QDateTime>& completedAt, const QDateTime& now, bool reduceMotion)
{
    if (reduceMotion || !completedAt)
        return true;
    // Exactly 2000 ms counts as old. A completion time later than now gives a negative age and
    // still animates.
    return completedAt->msecsTo(now) >= 2000;
}

} // namespace completionmark
