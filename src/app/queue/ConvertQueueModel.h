#pragma once

#include "KTMedia.h"

#include <QAbstractListModel>
#include <QList>
#include <QVector>

#include <functional>
#include <optional>

// The rows of the conversion queue window: the batch's own copy of its items
// (files added to the main list during a batch never join it), with what each
// row shows and the two pieces of state that belong to the row rather than to
// the item: the image of its pause button and whether its controls are hidden.
class ConvertQueueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        StateTextRole = Qt::UserRole + 1, // "Waiting", "Converting - 00:01:02", ...
        ProgressRole,                     // int 0..100, for the bar
        PercentTextRole,                  // "%0.1f%%" of the item's progress
        ControlsVisibleRole,              // bar, percentage and both buttons
        PauseImageRole,                   // "PrgPause" or "PrgContinue"
        FailureReasonRole,                // why the item's job failed, empty when it has not
    };

    explicit ConvertQueueModel(QObject* parent = nullptr);

    void setMedias(const QList<KTMediaPtr>& medias);
    void clear();
    QList<KTMediaPtr> medias() const { return m_medias; }
    KTMediaPtr mediaAt(int row) const;

    // Tells a job that failed from one the user cancelled (both end in the
    // same state): answers why the item's job failed, nothing when it has not.
    using FailureLookup = std::function<std::optional<QString>(const KTMediaPtr&)>;
    void setFailureCheck(FailureLookup failed) { m_failed = std::move(failed); }

    // The pause button's image after a click: "PrgContinue" when the item
    // was converting (it is about to pause), else "PrgPause".
    void togglePauseImage(int row);
    // A cancel click hides the row's controls until the row is filled again.
    void hideControls(int row);

    // Tells the view that rows first..last may show something new.
    void refreshRows(int first, int last);

    // The state line of an item; a failure's reason follows "Failed".
    static QString stateText(int state, double leftTime, bool failed, const QString& reason = QString());
    // The percentage beside the bar, held within 0 and 100 like the bar.
    static QString percentText(double progress);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct RowState {
        bool showsContinue = false;
        bool controlsHidden = false;
    };
    QList<KTMediaPtr> m_medias;
    QVector<RowState> m_rows;
    FailureLookup m_failed;

    std::optional<QString> failureOf(const KTMediaPtr& media) const;
};
