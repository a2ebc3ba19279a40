#pragma once

#include <QWidget>

class QLineEdit;

// A plain container for a width and a height field; whoever builds the form
// places the fields and reads them.
class VLResolutionEditView : public QWidget {
    Q_OBJECT
public:
    explicit VLResolutionEditView(QWidget* parent = nullptr);

    QLineEdit* lblWidth() const { return _lblWidth; }
    QLineEdit* lblHeight() const { return _lblHeight; }

private:
    QLineEdit* _lblHeight;
    QLineEdit* _lblWidth;
};
