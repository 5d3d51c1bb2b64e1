#pragma once

#include <QElapsedTimer>

// The time a test page's request to the DSO takes, for the log: started with
// the request, logged once it has ended, as
//   Test "Screenshot" took 1534 ms
// A copy keeps the start, so a request's callback may carry one.
class TestTiming
{
public:
    // test: its name in LogTexts::TestPages. Starts at once.
    explicit TestTiming(const char *test);

    void restart();
    void logEnd() const;

private:
    const char *m_test;
    QElapsedTimer m_started;
};
