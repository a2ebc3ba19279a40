#pragma once

#include "GlobalRes.h"
#include "MVPreferencePane.h"

#include <QObject>
#include <QPointer>

class FileChooser;
class QCheckBox;
class QComboBox;
class QLineEdit;
class Workspace;

// The general preferences: how many conversions run at once, whether
// finished files go to the playlist, the video and audio output folders and
// (shown only) the snapshot folder. Folders are picked with the chooser and
// shown in the file manager through the workspace.
class MVPreferGeneralViewCtl : public QObject, public MVPreferencePane {
    Q_OBJECT
public:
    // The choices of parallel conversions.
    static constexpr int kMinConvertNum = GlobalRes::kMinConvertNum;
    static constexpr int kMaxConvertNum = GlobalRes::kMaxConvertNum;

    MVPreferGeneralViewCtl(FileChooser* chooser, Workspace* workspace, QObject* parent = nullptr);
    ~MVPreferGeneralViewCtl() override;

    QString identifier() const override { return QStringLiteral("General"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return tr("General"); }
    // Stores what the user changed in the pane since it was shown.
    bool commitEditing() override;
    QWidget* view() override;
    bool isViewLoaded() const override { return !m_view.isNull(); }

    // Picks the video (true) or the audio output folder: records it as a
    // trusted folder and stores it at once.
    void browseFolderWithIsVideo(bool isVideo);
    void videoBrowseDown() { browseFolderWithIsVideo(true); }
    void audioBrowseDown() { browseFolderWithIsVideo(false); }
    // Show the folder of a field in the file manager.
    void videoOpenDown();
    void audioOpenDown();
    void snapshotOpenDown();

    static QString defaultVideoPath();
    static QString defaultAudioPath();
    static QString defaultSnapshotPath();

Q_SIGNALS:
    // The output folders in the settings may have changed.
    void outputFoldersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadView();
    void awakeFromNib();
    // The fields show the settings as stored now.
    void showStoredValues();
    void openPath(const QLineEdit* field);

    FileChooser* m_chooser;
    Workspace* m_workspace;
    QPointer<QWidget> m_view;
    QComboBox* pBtnNumConvert = nullptr;
    QCheckBox* chkSynciTunes = nullptr;
    QLineEdit* _lblVideoPath = nullptr;
    QLineEdit* _lblAudioPath = nullptr;
    QLineEdit* _lblSnapshotPath = nullptr;
    // What the fields showed when filled, to tell the user's changes.
    int m_shownNumConvert = 0;
    bool m_shownSync = false;
};
