#pragma once

#include "KTPlayerActionView.h"
#include "SimpleArrayAudio.h"

#include <QVariantMap>
#include <QVector>

// Shows an audio-only item: the current sample values as a wave and the
// file name as the title.
class KTAudioPlayView : public KTPlayerActionView {
    Q_OBJECT
public:
    explicit KTAudioPlayView(QWidget* parent = nullptr);

    // Only "Title" is used.
    void setDicAudioInfo(const QVariantMap& info);
    QVariantMap dicAudioInfo() const { return m_dicAudioInfo; }

    void drawAudioSamples(const QVector<float>& samples) override;
    QVector<float> curSamples() const { return aryCurSamples; }

    // Both clear the wave and redraw.
    void releasePlayer();
    void flushDisplay() override;

    void setPlayerMode(int mode) { eumPlayerMode = mode; }
    int playerMode() const { return eumPlayerMode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<float> aryCurSamples;
    SimpleArrayAudio renderQuartz;
    QVariantMap m_dicAudioInfo;
    int eumPlayerMode = 0; // kept, not used
};
