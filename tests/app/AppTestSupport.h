/*
 * Lets GoogleTest show a QString as quoted text in failure messages.
 */
#pragma once

#include "platform/SysfsTestTree.h"
#include "state/AppStateTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
