#include "ConvertFailureReason.h"

#include <string.h> // strlen, sigabbrev_np

namespace {

// A reason is one line of a row or an alert.
constexpr qsizetype kMaxReasonLength = 300;

enum class Level { None, Error, Other };

// "[name @ 0x55d0c0a1b2c0] " at the start of a line: the library part that
// spoke. Answers its name and drops it from the line.
QString takeComponent(QString& text)
{
    if (!text.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    const qsizetype at = text.indexOf(QLatin1String(" @ "));
    if (close < 0 || at < 0 || at > close)
        return QString();
    const QString name = text.mid(1, at - 1);
    text = text.mid(close + 1).trimmed();
    return name;
}

// "[error] " and the other level tags that -loglevel level+... puts in front
// of each message.
Level takeLevel(QString& text)
{
    static const struct {
        const char* tag;
        Level level;
    } tags[] = {
        {"[panic] ", Level::Error},   {"[fatal] ", Level::Error}, {"[error] ", Level::Error},
        {"[warning] ", Level::Other}, {"[info] ", Level::Other},  {"[verbose] ", Level::Other},
        {"[debug] ", Level::Other},   {"[trace] ", Level::Other},
    };
    for (const auto& t : tags) {
        if (text.startsWith(QLatin1String(t.tag)) || text == QLatin1String(t.tag).trimmed()) {
            text = text.mid(qsizetype(::strlen(t.tag))).trimmed();
            return t.level;
        }
    }
    return Level::None;
}

// ffmpeg's lines that only say that an error told before stopped the work.
bool isFollowUp(const QString& message)
{
    static const char* const followUps[] = {
        "maybe incorrect parameters",
        "Conversion failed!",
        "Error reinitializing filters",
        "Failed to inject frame into filter network",
        "Error while processing the decoded data for stream",
    };
    for (const char* f : followUps)
        if (message.contains(QLatin1String(f)))
            return true;
    return false;
}

// Lines of untagged output that say nothing about a failure.
bool isStatusLine(const QString& line)
{
    return line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size="))
        || line.startsWith(QLatin1String("video:")) || line == QLatin1String("Conversion failed!")
        || line.startsWith(QLatin1String("Exiting normally"));
}

} // namespace

QStringList ConvertFailureReason::logArguments()
{
    return {QStringLiteral("-loglevel"), QStringLiteral("level+info")};
}

QString ConvertFailureReason::signalText(int signo)
{
    const char* abbrev = ::sigabbrev_np(signo);
    if (!abbrev)
        return QStringLiteral("ffmpeg was ended by signal %1").arg(signo);
    return QStringLiteral("ffmpeg was ended by signal %1 (SIG%2)").arg(signo).arg(QLatin1String(abbrev));
}

void ConvertFailureReason::append(const QString& chunk)
{
    m_partial += chunk;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_partial.size(); ++i) {
        const QChar c = m_partial.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        if (i > start)
            readLine(m_partial.mid(start, i - start));
        start = i + 1;
    }
    m_partial.remove(0, start);
}

void ConvertFailureReason::finish()
{
    if (!m_partial.isEmpty())
        readLine(m_partial);
    m_partial.clear();
}

void ConvertFailureReason::readLine(const QString& line)
{
    QString text = line.trimmed();
    if (text.isEmpty())
        return;
    const QString component = takeComponent(text);
    const Level level = takeLevel(text);
    if (level == Level::None) {
        if (component.isEmpty() && !isStatusLine(text))
            m_lastUntagged = text.left(kMaxReasonLength);
        return;
    }
    m_tagged = true;
    if (text.isEmpty())
        return;
    const bool own = component.isEmpty();
    if (level != Level::Error) {
        static const QLatin1String notice("Exiting normally, received signal ");
        if (own && text.startsWith(notice))
            m_receivedSignal = text.mid(notice.size()).section(QLatin1Char('.'), 0, 0).toInt();
        return;
    }
    if (own && isFollowUp(text)) {
        if (m_firstGeneric.isEmpty())
            m_firstGeneric = text.left(kMaxReasonLength);
        return;
    }
    const QString shown = (own ? text : component + QLatin1String(": ") + text).left(kMaxReasonLength);
    // ffmpeg's own error lines say what failed (the stream that could not be
    // decoded, the output that could not be written); a library's come
    // first only when ffmpeg adds nothing of its own, since decoders also
    // complain about single packets of files that convert well.
    if (m_first.isEmpty() || (own && !m_firstIsOwn)) {
        m_first = shown;
        m_firstIsOwn = own;
    }
}

QString ConvertFailureReason::reason() const
{
    if (!m_tagged)
        return m_lastUntagged;
    return m_first.isEmpty() ? m_firstGeneric : m_first;
}
