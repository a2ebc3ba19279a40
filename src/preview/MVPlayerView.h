#pragma once

#include "MVPlayer.h"
#include "MVPlayerDisplay.h"

#include <QImage>
#include <QPointer>
#include <QWidget>


// The base of the play views: a widget that a player draws into. It keeps
// the current frame and paints the part given by the tex fields into the
// rectangle given by the ras fields (view coordinates: origin bottom-left,
// rasPosY the upper edge), on black.
//
// The view holds its player weakly and is told when the player goes; frames
// of any other player than its current one are dropped.
class MVPlayerView : public QWidget, public MVPlayerDisplay {
    Q_OBJECT
public:
    explicit MVPlayerView(QWidget* parent = nullptr);
    // Detaches itself from its player, which then draws nowhere.
    ~MVPlayerView() override;

    // Becomes the player's display; the previous player, when it still draws
    // here, is detached.
    void setMvPlayer(MVPlayer* player);
    MVPlayer* mvPlayer() const { return m_player; }

    void presentFrame(const MVVideoFrame& frame) override;
    void drawAudioSamples(const QVector<float>& samples) override;
    // Stops showing the frame; the frame itself stays for snapshots.
    void flushDisplay() override;
    void playerGone(MVPlayer* player) override;

    // The current frame as delivered, at most the size it is drawn at; null
    // before the first one.
    QImage currentFrame() const { return curData; }
    // Where the current frame stands on the item's time line, in seconds (0
    // before the first one).
    double currentFramePts() const { return m_curPts; }
    // The current frame whole, at the picture's own size (snapshots); null
    // before the first one.
    QImage fullFrame() const;
    // The decoded picture behind the current frame when that frame is a
    // smaller copy of it; null otherwise.
    std::shared_ptr<const MVFullFrame> fullPicture() const { return m_full; }

    // Fields the play views set (their meanings as the player framework had
    // them); the view draws from them.
    bool hasFrame = false; // a frame is shown (the framework's texture name)
    bool shouldFlushBuffer = true;
    int curWidth = 0, curHeight = 0;
    QImage curData; // QImage::Format_RGB32, as the player made it
    int iWidth = 0, iHeight = 0;
    double texX = 0, texY = 0, texWidth = 1, texHeight = 1;
    int rasPosX = 0, rasPosY = 0, rasWidth = 0, rasHeight = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Black, then the frame where the fields say.
    void drawFrame(QPainter& painter) const;
    // Draws an image cut and placed like the frame (it covers the whole frame).
    void drawLikeFrame(QPainter& painter, const QImage& image) const;
    // Tells the player the size the whole frame is drawn at, from the tex
    // and ras fields; a still frame drawn larger than it was made is made
    // again from the whole picture, off this thread.
    void tellDrawSize();

private:
    void remakeStill(QSize size);

    QPointer<MVPlayer> m_player;
    double m_curPts = 0;
    std::shared_ptr<const MVFullFrame> m_full; // the current frame whole, when curData is smaller
    bool m_remaking = false; // the still is being made again at a larger size
};
