#pragma once

#include "engine/ytdlp/VideoFormat.h"
#include "engine/ytdlp/VideoInfo.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <array>
#include <optional>

// What kind of file a recipe produces.
enum class RecipeFileType { original, mp4, mp3 };

// How downloaded files are named.
enum class RecipeNaming { title, creator, date };

namespace RecipeFileTypes {
inline constexpr std::array<RecipeFileType, 3> allCases{RecipeFileType::original, RecipeFileType::mp4,
                                                        RecipeFileType::mp3};
QString rawValue(RecipeFileType type);
// Exact, case-sensitive match of the raw value; absent for any other text.
std::optional<RecipeFileType> fromRawValue(const QString& text);
QString title(RecipeFileType type); // "Original quality", "MP4 · any player compatible", "MP3 · audio only"
} // namespace RecipeFileTypes

namespace RecipeNamings {
inline constexpr std::array<RecipeNaming, 3> allCases{RecipeNaming::title, RecipeNaming::creator, RecipeNaming::date};
QString rawValue(RecipeNaming naming);
std::optional<RecipeNaming> fromRawValue(const QString& text);
QString title(RecipeNaming naming); // "Video title", "Creator + title", "Upload date + title"

// The yt-dlp output template of a download named this way. Every Unicode scalar of the variant outside
// ASCII letters, digits, "-", "_" and "." becomes one "_", so the variant is safe in a file name and
// inside the template.
QString templateFor(RecipeNaming naming, const QString& variant);
} // namespace RecipeNamings

// The download options of a recipe, or the ones in force on the download page.
struct RecipeOptions {
    qint64 maximumHeight = 0; // 0: no limit
    RecipeFileType fileType = RecipeFileType::original;
    std::optional<qint64> maximumMB; // a cap only from 1 to 1,000,000 (decimal megabytes)
    QString subtitleLanguage;        // empty: no subtitles
    RecipeNaming naming = RecipeNaming::title;

    // maximumMB × 1,000,000 when maximumMB is a cap; absent otherwise.
    std::optional<qint64> maximumBytes() const;
    bool hasSizeCap() const { return maximumBytes().has_value(); }
    // "Up to 1080p · MP4 · Under 100 MB · EN subtitles"
    QString summary() const;
    // Whether a format may be downloaded under these options.
    bool matches(const VideoFormat& format) const;
    // The formats offered for an analysed video: per height the best-ranked one that fits.
    QList<VideoFormat> availableFormats(const VideoInfo& info) const;

    bool operator==(const RecipeOptions&) const = default;
};

// A saved download preset.
struct DownloadRecipe {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("New recipe");
    QString symbol = QStringLiteral("slider.horizontal.3");
    QString folderPath = defaultFolderPath();
    RecipeOptions options;

    // The user's home folder followed by "/Downloads".
    static QString defaultFolderPath();

    bool operator==(const DownloadRecipe&) const = default;
};

// The confirmed number of bytes a download of this format transfers (video plus paired audio); absent
// when a needed exact size is unknown. Estimates are never used.
std::optional<qint64> totalSourceBytes(const VideoFormat& format);

namespace RecipeStore {
// Compact JSON array, one object per recipe, ids in upper case, "maximumMB" left out when absent.
QByteArray encode(const QList<DownloadRecipe>& recipes);
// Strict reading: a missing or mistyped key, an unknown enum text, an invalid id or a non-integer number
// anywhere rejects the whole document (absent). Unknown keys are ignored.
std::optional<QList<DownloadRecipe>> decode(const QByteArray& data);
} // namespace RecipeStore

// UUID text in the strict 8-4-4-4-12 hexadecimal form (either case, no braces or other decoration).
std::optional<QUuid> parseUuidStrict(const QString& text);
// The upper-case 8-4-4-4-12 form.
QString uuidText(const QUuid& id);

Q_DECLARE_METATYPE(RecipeOptions)
Q_DECLARE_METATYPE(DownloadRecipe)
