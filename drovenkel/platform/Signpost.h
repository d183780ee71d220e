#pragma once

#include <QString>

#include <string>
#include <vector>

namespace drovenkel {

// Marks named intervals of the scan for performance tools. This platform has no system
// signposts: begin and end become debug lines of the logging category
// "app.drovenkel.Drovenkel.scanner.performance" (off unless enabled through QT_LOGGING_RULES).
// A benchmark can also record them, to account for every stage of a scan.
namespace Signpost {

void begin(const char* interval);
void end(const char* interval, const QString& message = {});

// One interval between begin and end of the same name, in nanoseconds of the steady clock.
struct Interval {
    std::string name;
    qint64 beginNs = 0;
    qint64 endNs = 0;
};

// From here on, begin and end are also recorded (until stopRecording).
void startRecording();
void stopRecording();
// The intervals ended since recording started, in the order they began.
std::vector<Interval> recorded();

// Begin at construction, end at destruction: for a stage whose exits are many.
class Scope {
public:
    explicit Scope(const char* interval) : m_interval(interval) { begin(interval); }
    ~Scope() { end(m_interval); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const char* m_interval;
};

} // namespace Signpost
} // namespace drovenkel
