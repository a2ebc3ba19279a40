#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>

// A button drawn with two interface images: its own while up and the
// alternate one while pressed. The names are those of the application's
// image resources; a missing image draws nothing. Dimmed while disabled.
class MVImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MVImageButton(QWidget* parent = nullptr);

    void setImages(const QString& imageName, const QString& alternateImageName);
    QString imageName() const { return m_imageName; }
    QString alternateImageName() const { return m_alternateName; }

    // The image of a name among the interface images (null when missing).
    static QImage namedImage(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imageName;
    QString m_alternateName;
    QImage m_image;
    QImage m_alternate;
};
