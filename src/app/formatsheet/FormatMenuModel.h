#pragma once

#include <QImage>
#include <QList>
#include <QStandardItemModel>
#include <QString>

class FormatUtils;

// The format pop-up's entries. For a video source: the header "Devices" with
// the device profiles, a separator, the header "Video Formats" with the video
// formats, a separator; for every source: the header "Audio Formats" with the
// audio formats. Headers and separators can't be chosen. A profile's entry
// holds its bare title (the list draws the indentation) and its picture.
class FormatMenuModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Kind { Header, Profile, Separator };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IndentRole, // indentation level: 0 for headers, 1 for profiles
    };

    struct Entry {
        Kind kind;
        QString title;     // empty for a separator
        QString imageName; // a profile's "image"
        bool operator==(const Entry&) const = default;
    };

    explicit FormatMenuModel(QObject* parent = nullptr);

    // The entries for a source of the given media type (0 is a video source),
    // in catalogue order.
    static QList<Entry> entriesForMediaType(const FormatUtils& catalogue, int mediaType);

    // Replaces every row with the entries for the media type.
    void flushWithMediaType(const FormatUtils& catalogue, int mediaType);

    // The row of the profile titled exactly `title`; -1 when there is none
    // (headers and separators never match).
    int rowOfTitle(const QString& title) const;
    // The profile title at a row; empty for a header, a separator or no row.
    QString titleAt(int row) const;

    // A profile picture as a pop-up shows it: 36 high, as wide as keeps its
    // proportions (truncated to whole pixels); null for a null picture.
    static QImage menuIcon(const QImage& image);
    static constexpr int kIconHeight = 36;
};
