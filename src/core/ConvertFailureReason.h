#pragma once

#include <QString>
#include <QStringList>

// Reads ffmpeg's messages while it converts, to say in one line why a
// conversion failed. ffmpeg runs with its messages tagged by level
// (logArguments), so the line that names the error is known by its level
// rather than guessed from its wording: the first error-level line of
// ffmpeg's own ("Error while decoding stream #0:1: ...", "... No space left
// on device"), else the first of its libraries' (an encoder refusing a
// setting), and where the lines
// that only say that an earlier error stopped the work ("... maybe incorrect
// parameters ...", "Conversion failed!") count only when nothing else was
// said. Metadata, statistics and progress lines never count.
//
// Output without level tags (another program in ffmpeg's place) gives its
// last line that is not a progress or summary line.
class ConvertFailureReason {
public:
    // The options that make ffmpeg tag each message with its level; they go
    // right after the program in the argument list.
    static QStringList logArguments();

    // One chunk of the child's output, as it came: a line may be split
    // between chunks.
    void append(const QString& chunk);
    // The unfinished last line counts too (call once the child has ended).
    void finish();

    // The line that names the error, "component: message" for a library's
    // line ("libopus: Specified sample rate 44100 is not supported"); empty
    // when ffmpeg named none.
    QString reason() const;
    // The first error-level line of ffmpeg's own that names an error ("Error
    // writing trailer of out.mp4: No space left on device"), without its
    // libraries' complaints; empty when there is none. What went wrong when
    // ffmpeg ended well and its output is still unusable.
    QString ownError() const { return m_firstIsOwn ? m_first : QString(); }
    // The signal that ffmpeg said ended it ("Exiting normally, received
    // signal 15."); 0 when it said none.
    int receivedSignal() const { return m_receivedSignal; }

    // "ffmpeg was ended by signal 9 (SIGKILL)".
    static QString signalText(int signo);

private:
    void readLine(const QString& line);

    QString m_partial;
    QString m_first;        // the first error-level line that names an error
    bool m_firstIsOwn = false; // said by ffmpeg itself, not by one of its libraries
    QString m_firstGeneric; // the first line that only says an earlier error stopped the work
    QString m_lastUntagged;
    bool m_tagged = false;
    int m_receivedSignal = 0;
};
