#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

// Carries the callbacks of one background run back to the main thread, in the order they are posted, for
// as long as the receiver lives: once the receiver is destroyed, whatever is still to come is dropped. With
// no receiver (null) everything is delivered. Make it on the receiver's thread while the receiver is
// certainly alive (when the run starts), then hand copies to the worker.
class MainThreadReporter {
public:
    explicit MainThreadReporter(QObject* receiver);

    void post(std::function<void()> fn) const;

private:
    QPointer<QObject> m_receiver;
    bool m_hasReceiver;
};

} // namespace platform
