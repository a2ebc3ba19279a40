// The edit sheet's trimming and splitting: the band's handles, typed
// times, the jumps, the reset and the split.
#include "TCRWndController.h"

#include "AlertPresenter.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVPlayer.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "SliderGeometry.h"
#include "SplitSliderView.h"
#include "TCRItemEdits.h"
#include "TCRCropWaterMarkCtl.h"

#include <QListView>
#include <QLoggingCategory>

// Uses the category defined with the sheet's main code.
Q_DECLARE_LOGGING_CATEGORY(lcTCR)

namespace {

// Processor-clock ticks between two handled drag updates.
constexpr std::clock_t kDragTicks = 5000;

} // namespace

// ---- The band's handles ------------------------------------------------------------------------

bool TCRWndController::flushTrimInfoWithSplitView(bool bLeft, const KTMediaPtr& media)
{
    // Needs a selected row, the given item and a shown item; otherwise nothing changes and false
    // comes back.
    if (tbSelectedRow() < 0 || !media || !m_curMedia) {
        qCWarning(lcTCR, "tbView selection abnormal");
        return false;
    }
    const double start = w.viewSplit->selectionStart();
    const double length = w.viewSplit->selectionLength();
    // The left handle moves the start field and the position to the band's start, the right one
    // the end field and the position to its end. Example: band start 2, length 5 gives an end of
    // 7.
    if (bLeft) {
        w.timeViewStartTime->flushWithSeconds(start);
        w.viewSplit->setDCurValue(start);
    } else {
        w.timeViewEndTime->flushWithSeconds(start + length);
        w.viewSplit->setDCurValue(start + length);
    }
    w.timeViewTrimedLength->flushWithSeconds(length);
    // The shown item's ranges, with the new band, are written into the given item; during a drag
    // that is the selected row's item.
    TCRItemEdits::storeRanges(*media, TCRTimeLine::withBand(TCRItemEdits::rangesOf(*m_curMedia), start, length));
    return true;
}

void TCRWndController::splitSliderViewBeginDragClip(SplitSliderView*, bool bLeftClip)
{
    const KTMediaPtr media = aryMedias->mediaAt(tbSelectedRow());
    if (!flushTrimInfoWithSplitView(bLeftClip, media))
        return;
    // The player goes to the handle so the picture shows the new edge; the refresh stops for the
    // drag.
    seekPlayer(TCRTimeLine::toSource(TCRItemEdits::rangesOf(*media), w.viewSplit->dCurValue()));
    invalidateTimerSlider();
    refreshSliderWithTime();
}

void TCRWndController::splitSliderViewDragClipTo(SplitSliderView*, bool bLeftClip)
{
    const std::clock_t now = std::clock();
    // Throttled on the same timestamp as the position handle, renewed only after a handled update.
    if (now - lLastTime < kDragTicks)
        return;
    const KTMediaPtr media = aryMedias->mediaAt(tbSelectedRow());
    if (!flushTrimInfoWithSplitView(bLeftClip, media))
        return;
    seekPlayer(TCRTimeLine::toSource(TCRItemEdits::rangesOf(*media), w.viewSplit->dCurValue()));
    lLastTime = now;
    refreshSliderWithTime();
}

void TCRWndController::splitSliderViewEndDragClip(SplitSliderView*, bool bLeftClip)
{
    if (!flushTrimInfoWithSplitView(bLeftClip, m_curMedia))
        return;
    seekPlayer(TCRTimeLine::toSource(TCRItemEdits::rangesOf(*m_curMedia), w.viewSplit->dCurValue()));
    resumeTimerSlider();
    refreshSliderWithTime();
    // The list hears of the changed item once, at the drag's end.
    aryMedias->refreshMedia(m_curMedia);
}

// ---- Typed times, jumps and the reset --------------------------------------------------------

bool TCRWndController::VLTimeEditViewIsValid(VLTimeEditView* view, double seconds)
{
    // The start is checked against the end field, the end against the start field and the slider's
    // length; other views accept any value.
    if (view == w.timeViewStartTime)
        return TCRTimeLine::isValidStart(seconds, w.timeViewEndTime->secondsValue());
    if (view == w.timeViewEndTime)
        return TCRTimeLine::isValidEnd(seconds, w.timeViewStartTime->secondsValue(), w.viewSplit->dLength());
    return true;
}

void TCRWndController::VLTimeEditViewDidChangeValue(VLTimeEditView* view, double seconds)
{
    // Example: with the end field at 10, a typed start of 3 gives a band at 3 of length 7.
    if (view == w.timeViewStartTime)
        applyBand(seconds, w.timeViewEndTime->secondsValue() - seconds);
    else if (view == w.timeViewEndTime)
        applyBand(w.timeViewStartTime->secondsValue(), seconds - w.timeViewStartTime->secondsValue());
}

// The band as typed or reset: the position goes to its start.
void TCRWndController::applyBand(double bandStart, double bandLength)
{
    if (!m_curMedia)
        return;
    // The player is sought with the new ranges, the item is written after the fields, and the list
    // is refreshed last.
    w.viewSplit->setSelection(bandStart, bandLength);
    w.viewSplit->setDCurValue(bandStart);
    const TCRTimeLine::Ranges ranges = TCRTimeLine::withBand(TCRItemEdits::rangesOf(*m_curMedia), bandStart, bandLength);
    seekPlayer(TCRTimeLine::toSource(ranges, bandStart));
    refreshSliderWithTime();
    w.timeViewTrimedLength->flushWithSeconds(bandLength);
    TCRItemEdits::storeRanges(*m_curMedia, ranges);
    aryMedias->refreshMedia(m_curMedia);
}

void TCRWndController::jumpStartClicked()
{
    // The selected row's item, else the shown one.
    const KTMediaPtr m = tbSelectedRow() >= 0 ? aryMedias->mediaAt(tbSelectedRow()) : m_curMedia;
    if (!m)
        return;
    const TCRTimeLine::PartView v = TCRTimeLine::partView(TCRItemEdits::rangesOf(*m));
    seekPlayer(m->dTrimStart());
    w.viewSplit->seekToValue(v.bandStart);
}

void TCRWndController::jumpEndClicked()
{
    const KTMediaPtr m = tbSelectedRow() >= 0 ? aryMedias->mediaAt(tbSelectedRow()) : m_curMedia;
    if (!m)
        return;
    const TCRTimeLine::PartView v = TCRTimeLine::partView(TCRItemEdits::rangesOf(*m));
    // Source end of the kept range: a start of 4 and a length of 6 seek to 10.
    seekPlayer(m->dTrimStart() + m->dTrimLength());
    w.viewSplit->seekToValue(v.endView);
}

void TCRWndController::trimResetDown()
{
    if (!m_curMedia)
        return;
    // applyBand leaves the start and end fields alone, so they are set here; the band then covers
    // the whole slider, 0 to its length.
    w.timeViewStartTime->flushWithSeconds(0);
    w.timeViewEndTime->flushWithSeconds(w.viewSplit->dLength());
    applyBand(0, w.viewSplit->dLength());
}

// ---- Splitting ----------------------------------------------------------------------------------

double TCRWndController::splitPosition() const
{
    // The player's time for the picture on screen, mapped into part time; without one, the
    // slider's position.
    if (m_curMedia && pMediaPlayer)
        if (const std::optional<double> shown = pMediaPlayer->shownPictureTime())
            return TCRTimeLine::toPart(TCRItemEdits::rangesOf(*m_curMedia), *shown);
    return w.viewSplit->dCurValue();
}

void TCRWndController::alertSplitRefused()
{
    // No alert without the main window or its presenter.
    AlertPresenter* alerts = m_delegate ? m_delegate->services().alerts : nullptr;
    if (!alerts)
        return;
    AlertPresenter::Alert alert;
    alert.title = tr("The item cannot be split here.");
    alert.text = tr("A split must lie more than %1 seconds after the start and before the end of the kept range. "
                    "Move the position and split again.")
                     .arg(SliderGeometry::kSplitMargin);
    alert.buttons = {tr("OK")};
    alerts->present(this, alert);
}

// The picture on screen becomes the new part's thumbnail once it is made
// (off this thread: an 8K picture takes long); until then, and when it
// cannot be made, the part shows its item's.
void TCRWndController::makeSplitThumbnail(const KTMediaPtr& part, const DisplayedPicture& picture)
{
    // A null picture starts no job, and the part keeps its item's thumbnail.
    if (picture.isNull())
        return;
    // The list, not the sheet, waits for it: the sheet may close first.
    MediaListModel* list = aryMedias;
    // The list receives the result, and the part pointer and list are captured by value, so the
    // result lands even after the sheet closes.
    DisplayedPicture::offThread<QImage>(
        list, [picture] { return TCRItemEdits::splitThumbnail(picture); },
        [part, list](QImage thumbnail) {
            if (thumbnail.isNull()) {
                qCWarning(lcTCR) << "no thumbnail could be made for" << part->strOutFileName();
                return;
            }
            part->setImgThumbnail(thumbnail);
            list->refreshMedia(part);
        });
}

void TCRWndController::splitDown()
{
    const KTMediaPtr c = m_curMedia;
    if (!c)
        return;
    // The cut goes where the picture on screen is; the slider follows the
    // player only twice a second, and not at all while paused.
    w.viewSplit->setDCurValue(splitPosition());
    refreshSliderWithTime();
    // A refused split changes no item; the alert names the margin.
    if (!w.viewSplit->canBeSplited()) {
        qCDebug(lcTCR, "can not be splited...");
        alertSplitRefused();
        return;
    }
    invalidateTimerSlider();
    // The new part n is cut from the item at the position, given the list's output names.
    const KTMediaPtr n = TCRItemEdits::split(c, w.viewSplit->dCurValue(), aryMedias->outputNames());
    // Audio parts get no thumbnail.
    if (n->eumMediaType() != MVMediaTypeAudio && pMediaPlayer)
        makeSplitThumbnail(n, pMediaPlayer->curDisplayedPicture());
    // Right after the item, wherever it stands now.
    const int row = aryMedias->indexOfMedia(c);
    if (m_delegate)
        m_delegate->insertMediaAtIndex(n, row + 1);
    else
        aryMedias->insertMediasAtIndex({n}, row + 1);
    aryMedias->refreshMedia(c);
    // Again passes the same-row check, so the shortened item's ranges are laid out anew.
    flushWithSelIndexOfMedias(aryMedias->indexOfMedia(c), ShowReason::Again);
    resumeTimerSlider();
}
