#pragma once

#include <QWidget>

class QLineEdit;

// A read-only readout of a time: "HH:MM:SS" at the top left of a stroked box.
class TimeEditView : public QWidget {
    Q_OBJECT
public:
    explicit TimeEditView(QWidget* parent = nullptr);

    double dCurTime() const { return m_dCurTime; }
    // Stores the time (seconds) and redraws.
    void setDCurTime(double seconds);
    // The readout cannot be edited; this does nothing.
    void setEditable(bool editable);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_dCurTime = 0.0;
    // Fields of an editable variant; nothing sets or reads them here.
    QLineEdit* lblHour = nullptr;
    QLineEdit* lblMinite = nullptr;
    QLineEdit* lblSecond = nullptr;
};
