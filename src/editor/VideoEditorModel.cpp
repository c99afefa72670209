#include "editor/VideoEditorModel.h"

VideoEditorModel::VideoEditorModel(QObject* parent) : QObject(parent) {}

void VideoEditorModel::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void VideoEditorModel::setPreparingPreview(bool value)
{
    if (m_isPreparingPreview == value)
        return;
    m_isPreparingPreview = value;
    Q_EMIT isPreparingPreviewChanged();
}
