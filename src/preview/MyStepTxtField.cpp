/*
 * Writes an integer as the field's text and then emits textEdited by hand, which setText alone
 * never emits; a null stepper is ignored.
 */
#include "MyStepTxtField.h"

#include <QSpinBox>

MyStepTxtField::MyStepTxtField(QWidget* parent)
    : QLineEdit(parent)
{
}

void MyStepTxtField::takeIntValueFrom(int value)
{
    setText(QString::number(value));
    Q_EMIT textEdited(text());
}

void MyStepTxtField::takeIntValueFrom(const QSpinBox* stepper)
{
    if (stepper)
        takeIntValueFrom(stepper->value());
}
