#pragma once

#include "platform/SettingsKeys.h"
#include "ui/ViewKit.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QTimer;

// Small pieces shared by the sign-in and permissions views.
namespace signinkit {

// The settings keys these views read and write.
inline const QString kSourceKey = platform::settingskeys::youtubeSessionSource;
inline const QString kProfileKey = platform::settingskeys::youtubeBrowserProfile;
inline const QString kCookieFileKey = platform::settingskeys::youtubeCookieFile;
inline const QString kBookmarkKey = platform::settingskeys::youtubeProfileBookmark;
inline const QString kBookmarkPathKey = platform::settingskeys::youtubeProfileBookmarkPath;

// A stored text setting; a missing key reads as fallback.
QString storedText(const QString& key, const QString& fallback = QString());

using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

} // namespace signinkit

// A small indeterminate progress mark (a turning arc); it stands still under Reduce Motion.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_angle = 0;
    QTimer* m_timer;
};
