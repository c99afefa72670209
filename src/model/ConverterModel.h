#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "model/ConversionPart.h"
#include "model/ConversionStatus.h"
#include "model/MediaEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

// The converter page's model: loading and inspecting a file, converting it with progress and cancel, and
// moving the downloaded original to the Trash. The inspection and the run itself belong to its
// ConversionPart, which drops the reports of replaced or cancelled runs (the page allows a new start as
// soon as the cancel is made).
//
// Lives on the main thread. Every published field has a getter and a change signal emitted only when its
// value changes. The computed values canConvert and canTrashDownloadedSource share converterStateChanged(),
// emitted only when one of them changed.
//
// It knows nothing of the download queue: a finished conversion of a download's file is announced with
// linkedJobConverted(), and the application model hands it to the queue, which updates the job.
class ConverterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUrl> converterInput READ converterInput NOTIFY converterInputChanged)
    Q_PROPERTY(std::optional<ConversionMediaInfo> converterInfo READ converterInfo NOTIFY converterInfoChanged)
    Q_PROPERTY(QUrl converterOutputDirectory READ converterOutputDirectory WRITE setConverterOutputDirectory NOTIFY
                   converterOutputDirectoryChanged)
    Q_PROPERTY(
        ConversionPreset converterPreset READ converterPreset WRITE setConverterPreset NOTIFY converterPresetChanged)
    Q_PROPERTY(bool isInspectingConverterFile READ isInspectingConverterFile NOTIFY isInspectingConverterFileChanged)
    Q_PROPERTY(ConversionStatus converterStatus READ converterStatus NOTIFY converterStatusChanged)
    Q_PROPERTY(std::optional<double> converterFraction READ converterFraction NOTIFY converterFractionChanged)
    Q_PROPERTY(std::optional<qint64> converterOutputBytes READ converterOutputBytes NOTIFY converterOutputBytesChanged)
    Q_PROPERTY(std::optional<QString> converterMethod READ converterMethod NOTIFY converterMethodChanged)
    Q_PROPERTY(std::optional<QUrl> converterOutput READ converterOutput NOTIFY converterOutputChanged)
    Q_PROPERTY(std::optional<QString> converterError READ converterError NOTIFY converterErrorChanged)
    Q_PROPERTY(bool deleteDownloadedSourceAfterConversion READ deleteDownloadedSourceAfterConversion WRITE
                   setDeleteDownloadedSourceAfterConversion NOTIFY deleteDownloadedSourceAfterConversionChanged)
    Q_PROPERTY(bool canConvert READ canConvert NOTIFY converterStateChanged)
    Q_PROPERTY(bool canTrashDownloadedSource READ canTrashDownloadedSource NOTIFY converterStateChanged)

public:
    explicit ConverterModel(std::shared_ptr<MediaEngine> engine, QObject* parent = nullptr);

    // ---- Published fields ----
    const std::optional<QUrl>& converterInput() const { return m_input; }
    const std::optional<ConversionMediaInfo>& converterInfo() const { return m_info; }
    const QUrl& converterOutputDirectory() const { return m_outputDirectory; }
    ConversionPreset converterPreset() const { return m_preset; }
    bool isInspectingConverterFile() const { return m_isInspecting; }
    ConversionStatus converterStatus() const { return m_status; }
    const std::optional<double>& converterFraction() const { return m_fraction; }
    const std::optional<qint64>& converterOutputBytes() const { return m_outputBytes; }
    const std::optional<QString>& converterMethod() const { return m_method; }
    const std::optional<QUrl>& converterOutput() const { return m_output; }
    const std::optional<QString>& converterError() const { return m_error; }
    bool deleteDownloadedSourceAfterConversion() const { return m_deleteDownloadedSource; }

    void setConverterOutputDirectory(const QUrl& directory);
    void setConverterPreset(ConversionPreset preset);
    void setDeleteDownloadedSourceAfterConversion(bool value);

    // ---- Derived values ----
    // A file with the stream the preset needs is loaded and inspected, and no conversion runs.
    bool canConvert() const;
    // The input is the file of a download job.
    bool canTrashDownloadedSource() const { return m_linkedJobID.has_value(); }

    // ---- Actions ----
    // "Choose a video or audio file to convert" (platform::DesktopServices), then prepareConversion.
    Q_INVOKABLE void chooseConverterFile();
    // Loads a file (and links the download job it came from); ignored while converting.
    void prepareConversion(const QUrl& file, const std::optional<QUuid>& downloadedJobID = std::nullopt);
    Q_INVOKABLE void chooseConverterOutputDirectory();
    Q_INVOKABLE void startConversion();
    Q_INVOKABLE void cancelConversion();
    Q_INVOKABLE void revealConversionOutput();

    // Quit: stops every ffmpeg this model started and returns their hidden output files, to be removed
    // once the processes are gone.
    QStringList stop() { return m_conversion->stop(); }

Q_SIGNALS:
    void converterInputChanged();
    void converterInfoChanged();
    void converterOutputDirectoryChanged();
    void converterPresetChanged();
    void isInspectingConverterFileChanged();
    void converterStatusChanged();
    void converterFractionChanged();
    void converterOutputBytesChanged();
    void converterMethodChanged();
    void converterOutputChanged();
    void converterErrorChanged();
    void deleteDownloadedSourceAfterConversionChanged();
    // canConvert or canTrashDownloadedSource changed.
    void converterStateChanged();
    // An inspection or a run is about to start child processes.
    void workStarting();
    // The conversion of a download job's file produced output (its path), with the preset it used.
    void linkedJobConverted(const QUuid& jobID, const QString& output, ConversionPreset preset);

private:
    // Stores value when it differs, emits the field's signal and then the computed values' signal when
    // they changed.
    template <typename T, typename U> void assign(T& field, void (ConverterModel::*changed)(), U&& value);
    void updateState();
    void handleInspection(const std::optional<ConversionMediaInfo>& info, const QString& error);
    void handleConversionCompleted(const ConversionPart::Run& run, const ConversionResult& result);

    ConversionPart* m_conversion;

    std::optional<QUrl> m_input;
    std::optional<ConversionMediaInfo> m_info;
    QUrl m_outputDirectory;
    ConversionPreset m_preset = ConversionPreset::mp4H264;
    bool m_isInspecting = false;
    ConversionStatus m_status = ConversionStatus::idle;
    std::optional<double> m_fraction;
    std::optional<qint64> m_outputBytes;
    std::optional<QString> m_method;
    std::optional<QUrl> m_output;
    std::optional<QString> m_error;
    bool m_deleteDownloadedSource = false;
    std::optional<QUuid> m_linkedJobID;

    // canConvert and canTrashDownloadedSource as last published.
    bool m_publishedCanConvert = false;
    bool m_publishedCanTrash = false;
};
