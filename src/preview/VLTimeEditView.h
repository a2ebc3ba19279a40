#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>

class AlertPresenter;
class QLineEdit;
class VLTimeEditView;

// Both operations are asked for without checking, so every delegate
// implements both.
class VLTimeEditViewDelegate {
public:
    virtual ~VLTimeEditViewDelegate() = default;
    // Whether the entered time may be taken.
    virtual bool VLTimeEditViewIsValid(VLTimeEditView* view, double seconds) = 0;
    // An edit that changed the text has ended and was accepted.
    virtual void VLTimeEditViewDidChangeValue(VLTimeEditView* view, double seconds) = 0;
};

// An hours, minutes and seconds entry: three fields with a ":" drawn between
// each two. An edit runs from the first keystroke in a field (the time shown
// then is kept) until focus leaves the field or Return is pressed; then the
// delegate accepts the entered time, or the "WrongTimeInput" alert is shown,
// the kept time is put back and the focus returns to the field.
class VLTimeEditView : public QWidget {
    Q_OBJECT
public:
    explicit VLTimeEditView(QWidget* parent = nullptr);
    ~VLTimeEditView() override;

    // Shows the time truncated to whole seconds, each part as "%02d"; a
    // negative, NaN or infinite time shows 00:00:00 and a larger one than
    // the 32-bit range holds is shown as its end (596523:14:07).
    void flushWithSeconds(double seconds);
    // hours x 3600 + minutes x 60 + seconds, each field read as a C-locale
    // number (fractions and parts of 60 or more as they are); a field that is
    // not a finite number counts as 0, and the sum is held to the 32-bit range.
    double secondsValue() const;
    // Read-only fields without frame or background, or the editable ones.
    void setEditable(bool editable);

    // Not owned: the delegate outlives the view or clears itself first.
    // Without one every entered time is refused.
    VLTimeEditViewDelegate* delegate() const { return _delegate; }
    void setDelegate(VLTimeEditViewDelegate* delegate) { _delegate = delegate; }
    // Without a presenter a refused time is only put back.
    void setAlertPresenter(AlertPresenter* alerts) { m_alerts = alerts; }

    QLineEdit* lblHour() const { return _lblHour; }
    QLineEdit* lblMinite() const { return _lblMinite; }
    QLineEdit* lblSecond() const { return _lblSecond; }

    // The fields' frames and the points of the two ":" for a view size, with
    // the origin at the top left (the ":" points are where their line box
    // ends at the bottom).
    static std::array<QRectF, 3> fieldFrames(QSizeF size);
    static std::array<QPointF, 2> colonPoints(QSizeF size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* makeField(const char* name);
    void layoutFields();
    void beginEditing();
    void textDidChange(QLineEdit* field);
    // Ends the running edit when the delegate takes the time; false when it
    // was refused: then the alert is under way, or, quietly, the kept time
    // is back and the edit is over.
    bool textShouldEndEditing(bool quietly = false);
    void refuseEditing();
    void endRefusal();

    QLineEdit* _lblHour;
    QLineEdit* _lblMinite;
    QLineEdit* _lblSecond;
    bool bTextChanged = false;
    VLTimeEditViewDelegate* _delegate = nullptr;
    double lastEnterValue = 0.0;

    AlertPresenter* m_alerts = nullptr;
    QPointer<QLineEdit> m_editField; // the field of the running edit, if any
    bool m_refusing = false;         // from a refusal until the focus is back
};
