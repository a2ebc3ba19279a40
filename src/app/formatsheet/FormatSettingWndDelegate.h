#pragma once

#include "KTMedia.h"

class QObject;

// What the format sheet asks of the window that opened it: the list it
// steps through, and the steps themselves (the delegate hands the sheet the
// previous or next item with setMediaSyc and selects that item's row).
class FormatSettingWndDelegate {
public:
    virtual ~FormatSettingWndDelegate() = default;

    virtual int mediasCount() const = 0;
    // The item's position in the list, -1 when it is not there.
    virtual int indexOfMedia(const KTMediaPtr& media) const = 0;
    virtual void formatWndPrevDown(QObject* sender) = 0;
    virtual void formatWndNextDown(QObject* sender) = 0;
};
