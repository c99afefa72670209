#include "platform/MainThreadReporter.h"

#include "platform/MainThread.h"

#include <utility>

namespace platform {

MainThreadReporter::MainThreadReporter(QObject* receiver) : m_receiver(receiver), m_hasReceiver(receiver != nullptr) {}

void MainThreadReporter::post(std::function<void()> fn) const
{
    // The receiver is checked again on the main thread, where it lives and is released, right before fn runs.
    if (m_hasReceiver)
        postToMainThread(m_receiver, std::move(fn));
    else
        postToMainThread(std::move(fn));
}

} // namespace platform
