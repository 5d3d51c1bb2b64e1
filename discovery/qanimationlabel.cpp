/*
 * Plays a GIF in a label that fills a fixed-size widget, shown by start() and hidden by stop().
 * Every constructor ends in setUp(), which builds the movie, the label and the layout;
 * setAnimation() deletes these three and runs setUp() again.
 */
#include "discovery/qanimationlabel.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

QAnimationLabel::QAnimationLabel(QWidget *parent)
    : QAnimationLabel(QStringLiteral(":/img/loader2.gif"), QSize(-1, -1), parent)
{
}

QAnimationLabel::QAnimationLabel(const QString &animationPath, QWidget *parent)
    : QAnimationLabel(animationPath, QSize(-1, -1), parent)
{
}

QAnimationLabel::QAnimationLabel(const QString &animationPath, const QSize &size, QWidget *parent)
    : QWidget(parent)
{
    setUp(animationPath, size);
}

QAnimationLabel::~QAnimationLabel()
{
    // The movie has no parent; deferred like the label, so a frame being
    // delivered right now still finds both alive.
    if (m_label)
        m_label->deleteLater();
    if (m_animation)
        m_animation->deleteLater();
}

void QAnimationLabel::setAnimation(const QString &animationPath)
{
    delete m_animation;
    delete m_label;
    // A widget accepts no second layout while it has one, so the old one must go before setUp()
    // creates the next.
    delete layout();
    setUp(animationPath, QSize(-1, -1));
}

void QAnimationLabel::setUp(const QString &animationPath, QSize size)
{
    m_animation = new QMovie(animationPath);
    // A width or height below 1, as in the default QSize(-1, -1), asks for the natural size. A
    // frame must be decoded before currentImage() has a size; the movie is then rewound, so that
    // playing begins at frame 0.
    if (size.width() < 1 || size.height() < 1) {
        m_animation->jumpToNextFrame();
        size = m_animation->currentImage().size();
        m_animation->jumpToFrame(0);
    }
    hide();

    m_label = new QLabel(this);
    m_label->setFixedSize(size);
    m_label->setMovie(m_animation);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setFixedSize(size);
}

void QAnimationLabel::start()
{
    if (!m_animation || m_animation->state() == QMovie::Running)
        return;
    m_animation->start();
    show();
}

void QAnimationLabel::stop()
{
    if (!m_animation || m_animation->state() != QMovie::Running)
        return;
    m_animation->stop();
    hide();
}
