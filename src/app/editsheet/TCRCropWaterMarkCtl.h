#pragma once

#include "CropWaterMarkViews.h"
#include "KTMedia.h"
#include "MyImageViewDelegate.h"
#include "PlayerViewCropDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>

class FileChooser;
class KTMediaPlayer;
class MVColorWell;
class MyImageView;
class MyStepTxtField;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// The crop and watermark side of the edit sheet: its own controls, the item's
// crop rectangle and watermark settings, the overlay shown over the video.
//
// Every watermark change is written into the shown item at once, its
// overlay picture rebuilt and laid over the sheet's video view. The text
// colour, background colour and text size are kept in the user defaults.
class TCRCropWaterMarkCtl : public QObject, public PlayerViewCropDelegate, public MyImageViewDelegate {
    Q_OBJECT
public:
    struct Services {
        FileChooser* chooser = nullptr;
        // Whether the application is quitting (Qt closes every window then);
        // none: only Qt's own shutdown counts.
        std::function<bool()> isQuitting;
    };
    explicit TCRCropWaterMarkCtl(const Services& services, QObject* parent = nullptr);
    ~TCRCropWaterMarkCtl() override;

    // The two groups of controls, made in the constructor; the sheet puts them
    // in its layout (and so owns them from then on).
    QWidget* cropView() const;
    QWidget* waterMarkView() const;

    // The sheet's player (none between openings). Not owned: the sheet
    // clears it here before it drops the player.
    void setMediaPlayer(KTMediaPlayer* player);
    KTMediaPlayer* mediaPlayer() const { return m_player; }

    // Load-time set-up (defaults from the settings), once, before any item is
    // shown.
    void loadSetup();
    // Loads the controls for the shown item, enables them by its type,
    // refreshes (writes back and shows the overlay).
    // A replay is the same item shown again (the sheet loops it): a crop type
    // chosen and not drawn yet stays chosen, and the text fields the user is
    // in keep their text, cursor and selection.
    void loadControlsWithMedia(const KTMediaPtr& media, bool replay = false);
    // The item the controls are about from now on, before the player shows
    // it; writes nothing.
    void setCurMedia(const KTMediaPtr& media) { m_curMedia = media; }
    // Writes the controls into the shown item (list selection change, done).
    void setCustomWaterMarkImage();
    // At close: stores the colours and the size; does nothing while the
    // application quits.
    void storeDefaults();
    // The shown item (none before the first load).
    KTMediaPtr curMedia() const { return m_curMedia; }

    // Crop delegate of the video view: source pixels, origin bottom-left.
    void playerViewDidChangeCropArea(const QRectF& rect) override;
    // The same from the player: kept only when it is about the shown item.
    void playerViewDidChangeCropAreaOfMedia(const KTMediaPtr& media, const QRectF& rect) override;
    // Delegate of the watermark picture view.
    void MyImageViewImageDidChanged(MyImageView* view) override;

    // Outlets.
    QButtonGroup* mtrixCropMode() const { return m_ui.mtrixCropMode; }
    QPushButton* btnCropReset() const { return m_ui.btnCropReset; }
    QLabel* lblCropedSize() const { return m_ui.lblCropedSize; }
    QLabel* lblOrigenSize() const { return m_ui.lblOrigenSize; }
    QButtonGroup* mtrixWMOption() const { return m_ui.mtrixWMOption; }
    QLineEdit* lblWMText() const { return m_ui.lblWMText; }
    MyStepTxtField* lblWMTextSize() const { return m_ui.lblWMTextSize; }
    QSpinBox* stepperWMTextSize() const { return m_ui.stepperWMTextSize; }
    MVColorWell* colorWMText() const { return m_ui.colorWMText; }
    MVColorWell* colorWMTextBg() const { return m_ui.colorWMTextBg; }
    QCheckBox* btnWMTextBgColor() const { return m_ui.btnWMTextBgColor; }
    QPushButton* btnWMBrowse() const { return m_ui.btnWMBrowse; }
    MyImageView* imgViewWM() const { return m_ui.imgViewWM; }
    QComboBox* pBtnWMLocation() const { return m_ui.pBtnWMLocation; }
    QSlider* sliderWMTAlpha() const { return m_ui.sliderWMTAlpha; }
    QLabel* lblTransValue() const { return m_ui.lblTransValue; }
    QPushButton* btnWMReset() const { return m_ui.btnWMReset; }

    bool wmRefreshPretected() const { return m_wmRefreshPretected; }
    void setWmRefreshPretected(bool value) { m_wmRefreshPretected = value; }

    // The opacity slider's value, 0 to 1.
    double transValue() const;

    // Actions of the controls (public so that the sheet's tests can run them).
    void cropTypeDown();
    void cropResetDown();
    void mtrixWMTypeDown();
    void transValueChanged();
    void chkEnableWMTextBGDown();
    void popBtnPositionDown();
    void wmBrowseImgDown();
    void resetWaterMarkDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void controlTextDidChange(QObject* field);
    void observeColorChanged();
    void beginRefreshWMImage();
    void commitRefreshWMImage();
    void refreshPlayerWaterMarkImage();
    void showOrigenSize();
    // The shown item's crop in displayed pixels, "0*0" without one.
    void showCropedSize();
    void showTransValue();
    bool quitting() const;

    Services m_services;
    KTMediaPlayer* m_player = nullptr;
    KTMediaPtr m_curMedia;
    bool m_wmRefreshPretected = false;

    CropWaterMarkViews m_ui;
};
