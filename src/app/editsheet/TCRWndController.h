#pragma once

#include "KTMedia.h"
#include "SliderViewDelegate.h"
#include "TCRWindowLayout.h"
#include "TCRTimeLine.h"
#include "VLTimeEditView.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>

class DisplayedPicture;
class KTMediaPlayer;
class MainWndController;
class MediaListModel;
class MVPlayer;
class TCRCropWaterMarkCtl;

// The edit sheet: the items of the main window's own list, one shown at a
// time in a player of its own, with its part's time line, the kept range as
// a band to trim, a split at the position, and the crop and watermark
// controls. Edits go into the items at once. A window-modal dialog opened
// with open(); made once and reopened. Main thread only.
class TCRWndController : public QDialog, public SliderViewDelegate, public VLTimeEditViewDelegate {
    Q_OBJECT
public:
    // The list, the alerts, the file chooser and the player factory are the
    // main window's.
    explicit TCRWndController(MainWndController* delegate, QWidget* parent = nullptr);
    ~TCRWndController() override;

    MainWndController* delegate() const { return m_delegate; }
    // Whether the application is quitting: a close then stores nothing.
    void setQuittingCheck(std::function<bool()> isQuitting) { m_isQuitting = std::move(isQuitting); }

    // Why a row is shown: the user's choice (ignored for the row shown
    // already), the same row again because its ranges changed (a split), or
    // the loop's replay of the shown part from its kept start, which leaves
    // the fields the user is in as they are.
    enum class ShowReason { Choice, Again, Replay };
    // Shows the item at the row (ignored for a negative row or an empty list).
    void flushWithSelIndexOfMedias(int index, ShowReason why = ShowReason::Choice);

    KTMediaPtr curMedia() const { return m_curMedia; }
    int lastSelIndex() const { return iLastSelIndex; }
    KTMediaPlayer* mediaPlayer() const { return pMediaPlayer.get(); }
    MVPlayer* player() const;
    TCRCropWaterMarkCtl* cropWaterMarkCtl() const { return m_cropWaterMarkCtl; }
    const TCRWindowLayout& outlets() const { return w; }
    const QTimer& timerSlider() const { return m_timerSlider; }

    // Actions.
    void togglePlayDown();
    void prevDown();
    void nextDown();
    void splitDown();
    void trimResetDown();
    void jumpStartClicked();
    void jumpEndClicked();
    void volumeSettingDown();
    void doneDown();
    void flipResetDown() {}

    // The position handle and the band's handles.
    void sliderViewBeginDragAt(BaseSliderView* slider, double value) override;
    void sliderViewDidChangeValue(BaseSliderView* slider, double value) override;
    void sliderViewEndDragAt(BaseSliderView* slider, double value) override;
    void splitSliderViewBeginDragClip(SplitSliderView* slider, bool bLeftClip) override;
    void splitSliderViewDragClipTo(SplitSliderView* slider, bool bLeftClip) override;
    void splitSliderViewEndDragClip(SplitSliderView* slider, bool bLeftClip) override;

    // The start and end fields.
    bool VLTimeEditViewIsValid(VLTimeEditView* view, double seconds) override;
    void VLTimeEditViewDidChangeValue(VLTimeEditView* view, double seconds) override;

    // The refresh.
    void refreshSliderWithTime();
    void refreshSliderTimer();
    void resumeTimerSlider();
    void invalidateTimerSlider();
    bool bPlayFinished() const;
    void laterSeekPlayer();

private:
    void flushPlayerWithMedia(const KTMediaPtr& media);
    void windowWillClose();
    void tableViewSelectionDidChange();
    void mediaRowsChanged();
    int tbSelectedRow() const;
    void showPlayImages(bool playing);
    void seekPlayer(double sourceTime);
    // Where a split cuts, in part time: at the picture on screen, else (an
    // audio item, no picture yet) at the slider's position.
    double splitPosition() const;
    void alertSplitRefused();
    void makeSplitThumbnail(const KTMediaPtr& part, const DisplayedPicture& picture);
    // Writes the slider's band into the item; false (and nothing changes)
    // without a selected row.
    bool flushTrimInfoWithSplitView(bool bLeft, const KTMediaPtr& media);
    void applyBand(double bandStart, double bandLength);

    QPointer<MainWndController> m_delegate;
    MediaListModel* aryMedias;
    TCRCropWaterMarkCtl* m_cropWaterMarkCtl;
    TCRWindowLayout w;
    std::function<bool()> m_isQuitting;

    std::unique_ptr<KTMediaPlayer> pMediaPlayer;
    KTMediaPtr m_curMedia;
    int iLastSelIndex = -1;
    std::clock_t lLastTime = 0;
    QTimer m_timerSlider;
    // The delayed start of a shown item, and the player it was made for.
    QTimer m_timerLaterSeek;
    QPointer<MVPlayer> m_laterSeekPlayer;
};
