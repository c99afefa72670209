#pragma once

#include <QObject>

// The preview player of one tool page. Constructing it is cheap: no player exists until a file loads.
class VideoEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPreparingPreview READ isPreparingPreview NOTIFY isPreparingPreviewChanged)
public:
    explicit VideoEditorModel(QObject* parent = nullptr);

    // True while a file load or a merge-sequence build is in progress.
    bool isLoading() const { return m_isLoading; }
    // True while the compatible ffmpeg preview is being made.
    bool isPreparingPreview() const { return m_isPreparingPreview; }

Q_SIGNALS:
    void isLoadingChanged();
    void isPreparingPreviewChanged();

protected:
    void setLoading(bool value);
    void setPreparingPreview(bool value);

private:
    bool m_isLoading = false;
    bool m_isPreparingPreview = false;
};
