#pragma once

#include <QUrl>
#include <QWidget>

class AppUpdateController;
class QLabel;

// The About panel beside the settings page: logo, name, version, tagline and the maker's link.
class AboutPanel : public QWidget {
    Q_OBJECT
public:
    explicit AboutPanel(AppUpdateController* updates, QWidget* parent = nullptr);
    // The address "Visit Tessary" opens.
    static QUrl makerUrl();
    QLabel* versionLabel() const { return m_version; }

private:
    QLabel* m_version;
};
