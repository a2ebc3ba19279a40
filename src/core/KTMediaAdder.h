#pragma once

#include "KTMedia.h"
#include "KTMediaLoader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

// A file that could not be added, and why. The path is fit for display: a
// name that is not valid UTF-8 shows its undecodable bytes escaped.
struct KTMediaAddFailure {
    QString path;
    QString reason;
};

// Adds files to a list: walks the folders among the given paths, makes a new
// item per file with an output name of its own, probes the batch on the
// loader's thread and answers, on the thread that started it, the items that
// loaded and the files that did not, with their reasons.
class KTMediaAdder : public QObject, private KTMediaLoaderDelegate {
    Q_OBJECT
public:
    explicit KTMediaAdder(QObject* parent = nullptr);
    // Stops the batch and waits for the loader's thread.
    ~KTMediaAdder() override;

    // Whether the new items get thumbnails (on by default).
    void setMakesThumbnails(bool on) { m_makesThumbnails = on; }

    // Starts a batch. takenNames are the output names of the list the items
    // will join. Answers the number of files in the batch, or -1 when refused
    // because a batch runs. unusable are failures found before (names that
    // could not be carried, see carriedPaths): they lead the batch's failures.
    int addPaths(const QStringList& paths, const QStringList& takenNames,
                 const QList<KTMediaAddFailure>& unusable = {});
    // The same, with the folders walked and the items made on a thread of
    // their own (a folder of thousands takes milliseconds the window should
    // not wait); the batch then starts from this object's thread. False when
    // refused because a batch runs.
    bool addPathsInBackground(const QStringList& paths, const QStringList& takenNames,
                              const QList<KTMediaAddFailure>& unusable = {});
    void cancel();
    bool isRunning() const { return m_walking || m_loader != nullptr; }

    // The folders the last batch walked (to record as trusted folders).
    QStringList walkedFolders() const { return m_folders; }

    // Every file to add for the given paths, in order: a folder gives its
    // files with a supported extension at any depth; anything else is taken
    // as it is (a symbolic link too). Paths that cannot be used are failures.
    // skipped, when given, counts the files of the folders left out for
    // their extension.
    static QStringList collectFiles(const QStringList& paths, QList<KTMediaAddFailure>* failures,
                                    QStringList* folders = nullptr, int* skipped = nullptr);

    // The given paths as the file system spells them, in order, for those a
    // QString carries unchanged; each other one (a name that is not valid
    // UTF-8) is a failure with GlobalFun::kUnusableFileNameReason, shown as
    // GlobalFun::printableNativePath shows it.
    static QStringList carriedPaths(const QList<QByteArray>& nativePaths, QList<KTMediaAddFailure>* failures);

    // The output name a file gives: its name without the extension (what
    // follows its last dot). A leading dot belongs to the name: ".mp4" gives
    // ".mp4", ".clip.mkv" gives ".clip".
    static QString outputNameForFile(const QString& path);

    // base, else "base(n)" with the smallest n from 1 that no taken name
    // equals (case counts).
    static QString uniqueOutputName(const QString& base, const QStringList& taken);

Q_SIGNALS:
    // The share of the batch probed so far, 0 to 1.
    void progressChanged(double fraction);
    // The end of a batch (also a cancelled or an empty one): the items that
    // loaded, in order, and the files that did not.
    void finished(const QList<KTMediaPtr>& added, const QList<KTMediaAddFailure>& failures);

private:
    void mediaLoaderDidReceiveProgress(KTMediaLoader* loader, double progress) override;
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                     const std::optional<QList<int>>& failedIndex) override;
    void loaded(const QList<KTMediaPtr>& medias, const QList<int>& failed);

    // A batch's items and what was found before any was read.
    struct Prepared {
        QList<KTMediaPtr> batch;
        QList<KTMediaAddFailure> failures;
        QStringList folders;
    };
    static Prepared prepare(const QStringList& paths, const QStringList& takenNames,
                            const QList<KTMediaAddFailure>& unusable);
    void begin(Prepared prepared);

    std::shared_ptr<KTMediaLoader> m_loader;
    std::thread m_walker;
    bool m_walking = false;
    bool m_cancelledWalk = false;
    QList<KTMediaAddFailure> m_failures;
    QStringList m_folders;
    bool m_makesThumbnails = true;
};

Q_DECLARE_METATYPE(KTMediaAddFailure)
