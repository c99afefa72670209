#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "tools/CompressionOptions.h"
#include "tools/CompressionPlan.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The compress page's settings and what follows from them: the probe of the source, the plan and the
// texts the options column shows. Main thread only. Each setting has a change signal, emitted only when
// the value changes; every change that can alter a derived value (options … planMessage) is announced
// by derivedChanged().
//   goal (balanced), quality (standard), resolution (original), format (sameAsInput), codec (h264),
//   audio (keep), usesTargetSize (false), targetSizeText ("", megabytes as typed), accurateSize (false)
//   info        the probe of the source; absent while probing or after a failure
//   infoError   why that probe failed ("This file does not contain readable media." …); empty while
//               probing, after a success, and once the source changes
class CompressionOptionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(CompressionGoal goal READ goal WRITE setGoal NOTIFY goalChanged)
    Q_PROPERTY(CompressionQuality quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(CompressionResolution resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)
    Q_PROPERTY(CompressionFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(CompressionCodec codec READ codec WRITE setCodec NOTIFY codecChanged)
    Q_PROPERTY(CompressionAudio audio READ audio WRITE setAudio NOTIFY audioChanged)
    Q_PROPERTY(bool usesTargetSize READ usesTargetSize WRITE setUsesTargetSize NOTIFY usesTargetSizeChanged)
    Q_PROPERTY(QString targetSizeText READ targetSizeText WRITE setTargetSizeText NOTIFY targetSizeTextChanged)
    Q_PROPERTY(bool accurateSize READ accurateSize WRITE setAccurateSize NOTIFY accurateSizeChanged)
public:
    // The probe of a file (ConversionService::inspect, run on the worker pool); throws on failure.
    using Inspector = std::function<ConversionMediaInfo(const QString& path)>;

    explicit CompressionOptionsModel(QObject* parent = nullptr);

    void setInspector(Inspector inspector);

    CompressionGoal goal() const { return m_goal; }
    void setGoal(CompressionGoal value);
    CompressionQuality quality() const { return m_quality; }
    void setQuality(CompressionQuality value);
    CompressionResolution resolution() const { return m_resolution; }
    void setResolution(CompressionResolution value);
    CompressionFormat format() const { return m_format; }
    void setFormat(CompressionFormat value);
    CompressionCodec codec() const { return m_codec; }
    void setCodec(CompressionCodec value);
    CompressionAudio audio() const { return m_audio; }
    void setAudio(CompressionAudio value);
    bool usesTargetSize() const { return m_usesTargetSize; }
    void setUsesTargetSize(bool value);
    QString targetSizeText() const { return m_targetSizeText; }
    void setTargetSizeText(const QString& value);
    bool accurateSize() const { return m_accurateSize; }
    void setAccurateSize(bool value);

    // The file to compress (the page's first input); empty when none. A new source drops the probe.
    void setSource(const QString& file);
    // Probes the source; results for an earlier source are dropped.
    void refreshInfo();
    const std::optional<ConversionMediaInfo>& info() const { return m_info; }
    QString infoError() const; // announced by infoChanged()

    // --- derived values ---
    CompressionOptions options() const; // the target size read from its text
    std::optional<QString> containerExtension() const;
    bool supportsCodecChoice() const;
    QString formatDetail() const;
    std::optional<ConversionMediaInfo> activeInfo() const; // only when it describes the source
    std::optional<CompressionPlan> plan() const;
    std::optional<QString> planMessage() const;

Q_SIGNALS:
    void goalChanged();
    void qualityChanged();
    void resolutionChanged();
    void formatChanged();
    void codecChanged();
    void audioChanged();
    void usesTargetSizeChanged();
    void targetSizeTextChanged();
    void accurateSizeChanged();
    void infoChanged();
    void derivedChanged();

private:
    void setInfo(std::optional<ConversionMediaInfo> info, const QString& source, const QString& error = {});

    Inspector m_inspector;
    CompressionGoal m_goal = CompressionGoal::balanced;
    CompressionQuality m_quality = CompressionQuality::standard;
    CompressionResolution m_resolution = CompressionResolution::original;
    CompressionFormat m_format = CompressionFormat::sameAsInput;
    CompressionCodec m_codec = CompressionCodec::h264;
    CompressionAudio m_audio = CompressionAudio::keep;
    bool m_usesTargetSize = false;
    QString m_targetSizeText;
    bool m_accurateSize = false;
    QString m_source;
    std::optional<ConversionMediaInfo> m_info;
    QString m_infoSource; // the file info (or its error) describes; empty when none
    QString m_infoError;
    quint64 m_probeTask = 0;
};
