#pragma once

#include "MVMediaInfoItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class MVFullFrame;

// The picture a video view shows, held so that it can be made into an image
// on another thread: converting a large picture whole (a snapshot of an 8K
// frame) takes the better part of a second. Cheap to copy; the copies share
// the decoded picture.
class DisplayedPicture {
public:
    DisplayedPicture() = default;
    // The decoded picture whole when there is one (else the shown image is
    // the whole picture), and the display aspect ratio it is seen at.
    DisplayedPicture(std::shared_ptr<const MVFullFrame> full, QImage shown, MVRatio dar);

    bool isNull() const { return !m_full && m_shown.isNull(); }

    // The picture whole, as it is seen: opaque RGB, at its display size (a
    // picture of wide or narrow pixels is widened or narrowed); null
    // without one or when memory runs out. Any thread.
    QImage image() const;
    // The same picture no larger than side on its long side, made from the
    // decoded picture at about that size (a fraction of the cost of the
    // whole); null without one. Any thread.
    QImage fitted(int side) const;

    // Runs work on a thread of its own, one piece at a time in the order
    // given, and hands the result to done on the main thread, unless context
    // has gone by then.
    template <class Result>
    static void offThread(QObject* context, std::function<Result()> work, std::function<void(Result)> done)
    {
        post([context = QPointer<QObject>(context), work = std::move(work), done = std::move(done)]() mutable {
            Result result = work();
            work = nullptr; // the picture goes here, not on the main thread
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [context, done = std::move(done), result = std::move(result)]() mutable {
                        if (context)
                            done(std::move(result));
                    },
                    Qt::QueuedConnection);
        });
    }

private:
    static void post(std::function<void()> work);
    QSize displaySize(QSize pixels) const;

    std::shared_ptr<const MVFullFrame> m_full;
    QImage m_shown;
    MVRatio m_dar;
};
