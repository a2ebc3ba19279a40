#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class QPainter;
class QRectF;

// The audio view's picture: the current sample values as a wave across the
// view, and the title above it. Plain text only: the title is a file name.
class SimpleArrayAudio {
public:
    void setTitle(const QString& title) { m_title = title; }
    QString title() const { return m_title; }
    void setSimpleArray(const QVector<float>& samples) { m_samples = samples; }
    QVector<float> simpleArray() const { return m_samples; }

    // Draws into `area` (widget coordinates, already cleared). The time is
    // the same for every frame; the picture does not depend on it.
    void renderAtTime(QPainter& painter, const QRectF& area, double time) const;

    static QColor waveColor();
    static QColor titleColor();

private:
    QString m_title;
    QVector<float> m_samples;
};
