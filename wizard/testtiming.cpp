/*
 * Logs elapsed milliseconds; logEnd() leaves the timer running, so a second call measures from the
 * same start.
 */
#include "wizard/testtiming.h"

#include "app/logtexts.h"

#include <QDebug>

TestTiming::TestTiming(const char *test) : m_test(test)
{
    m_started.start();
}

void TestTiming::restart()
{
    m_started.start();
}

void TestTiming::logEnd() const
{
    qDebug() << LogTexts::Test << QString::fromLatin1(m_test) << LogTexts::Took
             << m_started.elapsed() << LogTexts::Milliseconds;
}
