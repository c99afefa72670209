// The test programs' precompiled headers: the tree's common ones and the test frameworks.
#pragma once

#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifdef QT_TESTLIB_LIB
#include <QSignalSpy>
#include <QTest>
#endif
