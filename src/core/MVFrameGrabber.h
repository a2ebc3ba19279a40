#pragma once

#include <QImage>
#include <QString>

// Takes one picture of a video file in process, the picture ffmpeg's command
// line writes for "-ss <position> -i <file> -vframes 1": the first picture of
// the video stream ffmpeg would convert whose time is at or after <position>
// seconds past the file's start, turned upright by the stream's display
// matrix, at its stored pixel size (the sample aspect ratio is not applied)
// or scaled down to fit within maxSide by maxSide.
class MVFrameGrabber {
public:
    struct Options {
        double position = 0;  // seconds past the file's start
        int maxSide = 0;      // 0: the picture's own size
        int timeoutMs = 20000; // reading is interrupted and decoding stops past it
        int decodeThreads = 1; // 0: as many as the machine has
        // Format_RGB888, or Format_RGB16 (dithered) for half the memory.
        QImage::Format format = QImage::Format_RGB888;
    };

    // A null picture when the file has no video stream, the stream ends
    // before the position, the file cannot be decoded, or the time bound
    // passes first.
    static QImage grabFrame(const QString& path, const Options& options);
};
