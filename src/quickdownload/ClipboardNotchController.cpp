#include "quickdownload/ClipboardNotchController.h"

ClipboardNotchController::ClipboardNotchController(QObject* parent) : QObject(parent) {}

void ClipboardNotchController::start(AppModel* model, std::function<void()> openDownloader)
{
    if (m_started)
        return;
    m_started = true;
    m_model = model;
    m_openDownloader = std::move(openDownloader);
}
