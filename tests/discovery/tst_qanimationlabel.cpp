/*
 * Checks the size and visibility of QAnimationLabel and the state of the QMovie in its inner
 * QLabel. Most tests put it in a shown window, since a child is visible only when its parent is,
 * and then follow it through start(), stop() and setAnimation().
 */
#include "discovery/qanimationlabel.h"

#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QtTest>

// The busy animation: natural size of its GIF, hidden until started.
class TestQAnimationLabel : public QObject
{
    Q_OBJECT

private slots:
    void naturalSizeAndHiddenAfterSetUp();
    void startShowsStopHides();
    void givenSize();
    void setAnimationHidesAgain();
};

void TestQAnimationLabel::naturalSizeAndHiddenAfterSetUp()
{
    QWidget window;
    auto *animation = new QAnimationLabel(&window);
    window.show();
    const QSize gifSize = QImageReader(QStringLiteral(":/img/loader2.gif")).size();
    QVERIFY(gifSize.isValid());
    QCOMPARE(animation->size(), gifSize);
    QCOMPARE(animation->minimumSize(), gifSize);
    QCOMPARE(animation->maximumSize(), gifSize);
    // Showing a window also shows its children unless they were hidden explicitly, so this proves
    // that the constructor hid the label.
    QVERIFY(!animation->isVisible());
    auto *label = animation->findChild<QLabel *>();
    QVERIFY(label && label->movie());
    QCOMPARE(label->movie()->currentFrameNumber(), 0);
}

void TestQAnimationLabel::startShowsStopHides()
{
    QWidget window;
    auto *animation = new QAnimationLabel(&window);
    window.show();
    QMovie *movie = animation->findChild<QLabel *>()->movie();
    animation->start();
    QVERIFY(animation->isVisible());
    QCOMPARE(movie->state(), QMovie::Running);
    // A repeated start() must leave the movie running, and a repeated stop() below must leave the
    // label hidden.
    animation->start();
    QCOMPARE(movie->state(), QMovie::Running);
    animation->stop();
    QVERIFY(!animation->isVisible());
    QCOMPARE(movie->state(), QMovie::NotRunning);
    animation->stop();
    QVERIFY(!animation->isVisible());
}

void TestQAnimationLabel::givenSize()
{
    QAnimationLabel animation(QStringLiteral(":/img/loader2.gif"), QSize(64, 48));
    QCOMPARE(animation.size(), QSize(64, 48));
    QCOMPARE(animation.findChild<QLabel *>()->size(), QSize(64, 48));
}

void TestQAnimationLabel::setAnimationHidesAgain()
{
    QWidget window;
    // The given 10 x 10 size lasts only until setAnimation(), which goes back to the size of the
    // GIF.
    auto *animation =
        new QAnimationLabel(QStringLiteral(":/img/loader2.gif"), QSize(10, 10), &window);
    window.show();
    animation->start();
    animation->setAnimation(QStringLiteral(":/img/loader2.gif"));
    QVERIFY(!animation->isVisible());
    QCOMPARE(animation->size(), QImageReader(QStringLiteral(":/img/loader2.gif")).size());
    // Finding one label shows that a second animation does not add another beside the first.
    QCOMPARE(animation->findChildren<QLabel *>().size(), 1);
    animation->start();
    QVERIFY(animation->isVisible());
}

QTEST_MAIN(TestQAnimationLabel)
#include "tst_qanimationlabel.moc"
