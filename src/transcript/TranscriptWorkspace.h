#pragma once

#include <QObject>
#include <QUuid>

// The transcript page's model. Created once per run with everything empty; it starts no work.
class TranscriptWorkspace : public QObject {
    Q_OBJECT
public:
    explicit TranscriptWorkspace(QObject* parent = nullptr);

    QUuid generation() const { return m_generation; }

private:
    QUuid m_generation;
};
