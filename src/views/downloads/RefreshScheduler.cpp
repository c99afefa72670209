/*
 * Runs a stored callback once for a batch of requests; run() lowers the pending flag before the
 * call, so a schedule() made inside the callback queues another run.
 */
#include "views/downloads/RefreshScheduler.h"

#include <QMetaObject>

RefreshScheduler::RefreshScheduler(std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_refresh(std::move(refresh))
{
}

void RefreshScheduler::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &RefreshScheduler::run, Qt::QueuedConnection);
}

void RefreshScheduler::flush()
{
    if (m_pending)
        run();
}

void RefreshScheduler::run()
{
    if (!m_pending)
        return;
    m_pending = false;
    ++m_count;
    if (m_refresh)
        m_refresh();
}
