#pragma once

class MyImageView;

// Told about the pictures that a MyImageView is given. The operation is
// optional: a delegate that does not override it receives nothing.
class MyImageViewDelegate {
public:
    virtual ~MyImageViewDelegate() = default;

    // After every MyImageView::setImage, also with a null picture or the one
    // already shown; the view already holds the new picture.
    virtual void MyImageViewImageDidChanged(MyImageView* imageView) { (void)imageView; }
};
