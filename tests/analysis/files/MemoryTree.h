#pragma once

// Scanned trees built in memory, as the scan engine leaves them: the VM tests' helpers, with
// a root whose path is any text.

#include "analysis/vm/VMTreeFixture.h"

namespace drovenkel::memtree {

using vmtest::dir;
using vmtest::file;
using vmtest::sumSizes;

inline FSNodePtr root(const QString& path) { return vmtest::root(path.toUtf8().constData()); }

} // namespace drovenkel::memtree
