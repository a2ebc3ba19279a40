#pragma once

#include <QLineEdit>

class QSpinBox;

// A number field fed by a stepper. A stepper value is announced exactly as
// typing is: through QLineEdit::textEdited, on every call, also when the
// number did not change, so that one connection serves the keyboard and the
// stepper alike.
class MyStepTxtField : public QLineEdit {
    Q_OBJECT
public:
    explicit MyStepTxtField(QWidget* parent = nullptr);

public Q_SLOTS:
    void takeIntValueFrom(int value);
    void takeIntValueFrom(const QSpinBox* stepper);
};
