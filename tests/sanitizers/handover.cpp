// Hands a result from a task of the global thread pool back to the main
// thread through a future watcher, the way every instrument request does.
// Run plainly, the hand-over is correct; run with "race", the main thread
// also reads what the task writes before the task has ended. A
// ThreadSanitizer set-up that can judge the tests passes the first and
// reports the second.
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <cstdio>

namespace {
int written;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool race = app.arguments().contains(QStringLiteral("race"));
    auto *watcher = new QFutureWatcher<int>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, &app, [watcher] {
        std::printf("result %d, written %d\n", watcher->result(), written);
        watcher->deleteLater();
        QCoreApplication::quit();
    });
    watcher->setFuture(QtConcurrent::run([] {
        written = 42;
        return 7;
    }));
    if (race)
        std::printf("written before the end: %d\n", written);
    return app.exec();
}
