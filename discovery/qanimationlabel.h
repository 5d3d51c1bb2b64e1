#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QMovie;

// A busy indicator: plays an animated GIF while started, hidden otherwise.
// Placed in forms with the parent-only constructor, which plays
// ":/img/loader2.gif" at its natural size.
class QAnimationLabel : public QWidget
{
    Q_OBJECT

public:
    explicit QAnimationLabel(QWidget *parent = nullptr);
    QAnimationLabel(const QString &animationPath, QWidget *parent = nullptr);
    QAnimationLabel(const QString &animationPath, const QSize &size, QWidget *parent = nullptr);
    ~QAnimationLabel() override;

    // Replaces the animation by the GIF at the path, at its natural size; the
    // widget is hidden until started again.
    void setAnimation(const QString &animationPath);

public slots:
    void start();
    void stop();

private:
    void setUp(const QString &animationPath, QSize size);

    QPointer<QLabel> m_label;
    QPointer<QMovie> m_animation;
};
