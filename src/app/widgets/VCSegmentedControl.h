#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of mutually exclusive segments, one selected at a time. Each segment
// takes the width it was given; segments without a width share what is left
// of the control's width equally. Clicking a segment selects it and emits
// segmentClicked.
class VCSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit VCSegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int segmentCount() const;
    int selectedSegment() const; // -1 when none is selected
    void setSelectedSegment(int segment);

    // The width of a segment in pixels; 0 lets it share the free width.
    void setWidthForSegment(double width, int segment);
    double widthForSegment(int segment) const;

    QAbstractButton* segmentButton(int segment) const;

    // A momentary control acts on a click and keeps no segment selected.
    void setMomentary(bool momentary);
    void setSegmentEnabled(int segment, bool enabled);
    bool isSegmentEnabled(int segment) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void segmentClicked(int segment);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSegments();

    QButtonGroup* m_group;
    QList<QAbstractButton*> m_buttons;
    QList<double> m_widths;
};
