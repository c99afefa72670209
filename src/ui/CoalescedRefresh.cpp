/*
 * Collapses repeated requests into one queued callback by means of a pending flag.
 */
#include "ui/CoalescedRefresh.h"

CoalescedRefresh::CoalescedRefresh(std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_refresh(std::move(refresh))
{
}

void CoalescedRefresh::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &CoalescedRefresh::flush, Qt::QueuedConnection);
}

void CoalescedRefresh::flush()
{
    if (!m_pending)
        return;
    // Cleared before the callback, so a request made during the refresh queues another.
    m_pending = false;
    ++m_count;
    if (m_refresh)
        m_refresh();
}
