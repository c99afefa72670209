#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where the YouTube sign-in comes from: a browser's cookie store or an exported cookies.txt file.
// Stored under "youtubeSessionSource" as its raw value.
//
//   YouTubeSessionSource source = YouTubeSessionSource::chrome;
//   source.title();              // "Google Chrome"
//   switch (source) { case YouTubeSessionSource::file: ... }
class YouTubeSessionSource {
public:
    enum Value { none, chrome, safari, firefox, edge, brave, file };

    constexpr YouTubeSessionSource(Value value = none) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // Every source in declaration order. Safari stays listed so a stored "safari" keeps its meaning, but it
    // has no data folder on this system and the sign-in views do not offer it.
    static QList<YouTubeSessionSource> allCases();
    // Exact, case-sensitive match of one of the seven raw values; anything else is no source.
    static std::optional<YouTubeSessionSource> fromRawValue(const QString& rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    // The browser's data folder name under the home folder (".config/google-chrome" …); absent for none,
    // safari and file.
    std::optional<QString> defaultDataFolder() const;
    // The cookie database file names tried in each candidate profile folder; empty when not used.
    QStringList cookieDatabaseNames() const;
    bool isBrowser() const { return m_value != none && m_value != file; }

private:
    Value m_value;
};
