/*
 * Tracks what the user is told about the sign-in while session attempts start, end or are
 * cancelled. begin saves the current display and makes its id the awaited one; finish replaces the
 * display with a verdict, and abandon restores the saved one. Each of these compares the given
 * configuration with the current settings, so an attempt made with other sign-in settings leaves
 * the display alone. The changes go through apply, which sends the signals, and a success is also
 * written to the settings for the next start.
 */
#include "engine/signin/YouTubeConnectionStatus.h"

#include "platform/MainThread.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace {

// Not owned: whoever sets it must clear it before the object is destroyed, or shared() would
// return a dangling reference.
YouTubeConnectionStatus* g_override = nullptr;

} // namespace

QString YouTubeConnectionStatus::rawValue(State state)
{
    switch (state) {
    case State::notChecked:
        return QStringLiteral("Not checked");
    case State::checking:
        return QStringLiteral("Checking\u2026");
    case State::connected:
        return QStringLiteral("Connected");
    case State::needsAttention:
        return QStringLiteral("Needs attention");
    }
    // Reached only for a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new state has no text.
    return QStringLiteral("Not checked");
}

std::optional<YouTubeConnectionStatus::State> YouTubeConnectionStatus::stateFromRawValue(const QString& text)
{
    // The list is written by hand: a state left out here would have a text but could not be read
    // back from it.
    for (State state : {State::notChecked, State::checking, State::connected, State::needsAttention}) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

YouTubeConnectionStatus& YouTubeConnectionStatus::shared()
{
    Q_ASSERT(platform::isMainThread());
    if (g_override)
        return *g_override;
    static YouTubeConnectionStatus* instance = new YouTubeConnectionStatus(); // lives for the whole run
    return *instance;
}

void YouTubeConnectionStatus::setSharedForTesting(YouTubeConnectionStatus* status)
{
    g_override = status;
}

QString YouTubeConnectionStatus::configurationID()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    QStringList parts;
    // The order of the keys matters, since the joined text is stored and compared as a whole.
    // Source "chrome", profile "Default" and no cookie file give "chrome\nDefault\n".
    for (const QLatin1StringView key :
         {platform::settingskeys::youtubeSessionSource, platform::settingskeys::youtubeBrowserProfile,
          platform::settingskeys::youtubeCookieFile})
        parts << settings.value(key).toString();
    return parts.join(QLatin1Char('\n'));
}

YouTubeConnectionStatus::YouTubeConnectionStatus(QObject* parent) : QObject(parent)
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    const QVariant checked = settings.value(platform::settingskeys::youtubeCheckedConfiguration);
    const QVariant last = settings.value(platform::settingskeys::youtubeLastConnected);
    // A remembered success is shown, not trusted: the state stays "Not checked".
    if (checked.isValid() && checked.toString() == configurationID() && last.metaType().id() == QMetaType::QDateTime &&
        last.toDateTime().isValid()) {
        // Set directly rather than through apply: nothing can be connected to the signals while
        // the object is still being built.
        m_checkedAt = last.toDateTime();
        m_detail = QStringLiteral("Previously connected. Check again to confirm this session still works.");
    }
}

void YouTubeConnectionStatus::apply(State state, const std::optional<QString>& detail,
                                    const std::optional<QDateTime>& checkedAt)
{
    // The differences are taken before the fields change, and the signals go out after all three
    // are set, so a slot that reads another property already sees its new value.
    const bool stateDiffers = m_state != state;
    const bool detailDiffers = m_detail != detail;
    const bool dateDiffers = m_checkedAt != checkedAt;
    m_state = state;
    m_detail = detail;
    m_checkedAt = checkedAt;
    if (stateDiffers)
        Q_EMIT stateChanged();
    if (detailDiffers)
        Q_EMIT detailChanged();
    if (dateDiffers)
        Q_EMIT checkedAtChanged();
}

void YouTubeConnectionStatus::reset()
{
    // With no awaited id, a finish or abandon arriving late for an earlier attempt changes
    // nothing.
    m_requestID.reset();
    m_before.clear();
    apply(State::notChecked, std::nullopt, std::nullopt);
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    settings.remove(platform::settingskeys::youtubeLastConnected);
    settings.remove(platform::settingskeys::youtubeCheckedConfiguration);
}

void YouTubeConnectionStatus::begin(const QUuid& id, const QString& configuration)
{
    if (configuration != configurationID())
        return;
    // The snapshot includes the id awaited so far, so abandoning this attempt can hand the wait
    // back to the one before it.
    m_before.append({id, Snapshot{m_state, m_detail, m_checkedAt, m_requestID}});
    m_requestID = id;
    // The time of the last check stays visible while the new one runs; only the detail is cleared.
    apply(State::checking, std::nullopt, m_checkedAt);
}

void YouTubeConnectionStatus::finish(const QUuid& id, const QString& configuration, const std::optional<QString>& error)
{
    // Only the awaited attempt may report, so the result of an attempt that a newer one replaced
    // is dropped.
    if (!m_requestID || *m_requestID != id || configuration != configurationID())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (error) {
        apply(State::needsAttention, error, now);
        // Without the saved time the constructor finds no remembered success, even though the
        // checked configuration stays stored.
        platform::SettingsStore::shared().remove(platform::settingskeys::youtubeLastConnected);
    } else {
        apply(
            State::connected,
            QStringLiteral("The selected session worked for the last YouTube request. Access can still vary by video."),
            now);
        platform::SettingsStore& settings = platform::SettingsStore::shared();
        settings.setValue(platform::settingskeys::youtubeLastConnected, now);
        settings.setValue(platform::settingskeys::youtubeCheckedConfiguration, configuration);
    }
    // A verdict outdates the saved displays. With the list empty, a later abandon finds no entry
    // and leaves the verdict in place.
    m_before.clear();
}

void YouTubeConnectionStatus::abandon(const QUuid& id, const QString& configuration)
{
    qsizetype index = -1;
    // The search runs to the end, so if an id was begun twice its latest snapshot is used.
    for (qsizetype i = 0; i < m_before.size(); ++i) {
        if (m_before.at(i).first == id)
            index = i;
    }
    if (index < 0)
        return;
    const Snapshot before = m_before.at(index).second;
    m_before.remove(index);
    // Only the attempt the status is showing can be rolled back; an older one was already superseded.
    if (!m_requestID || *m_requestID != id || configuration != configurationID())
        return;
    // Example: A begins from "Not checked", then B begins. Abandoning B brings back "Checking…"
    // together with A's id, so A's finish is accepted again.
    m_requestID = before.requestID;
    apply(before.state, before.detail, before.checkedAt);
}
