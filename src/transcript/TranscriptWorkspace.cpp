#include "transcript/TranscriptWorkspace.h"

TranscriptWorkspace::TranscriptWorkspace(QObject* parent) : QObject(parent), m_generation(QUuid::createUuid()) {}
