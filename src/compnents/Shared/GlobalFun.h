#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Shared services of the whole system: time texts, output paths, folder walks,
// identity texts and picture helpers. Static members only; every member may be
// called from any thread and folds failures into its result (false, an empty
// text or list, a null image).
class GlobalFun {
public:
    GlobalFun() = delete;

    // ---- time texts (seconds as doubles; negative, NaN or infinite read as 0;
    // independent of the user's locale) ----
    static QString getTimeStringBySecond(double seconds);  // HH:MM:SS, hours unbounded
    static QString getMTimeStringBySecond(double seconds); // MM:SS under one hour
    static void getHourMiniteSecondWithTime(int* hour, int* minite, int* second, double seconds);
    // Reads "H:M:S" by position (two parts are hours and minutes); parts from
    // the fourth on are ignored; a part without a leading number reads as 0.
    static double getSecondsByTimeString(const QString& text);
    // The time-left text of the queue rows, e.g. "1 minite 0 second remaining".
    static QString getEstimateStrBySecond(double seconds);

    // ---- paths, folders and files ----
    // The path with the extension, made free in its folder with a "(k)" tag on
    // the file name (the folder part never changes).
    static QString makeSureFullPathIdenticalAndHaveExtention(const QString& path, const QString& extension);
    // True when a folder exists at the path or could be created there.
    static bool MakeSureFolderExsist(const QString& folder);
    // Every file below the folder whose extension is one of the filter's
    // (ignoring case); symlinked folders are not entered. A file whose path is
    // not valid UTF-8 can't be handed on (see FileHelper::isCarriedPath): it
    // is not in the list, but when unusable is given, it gets the file's path
    // as printableNativePath shows it, so that the caller can report it with
    // kUnusableFileNameReason. When skipped is given, it grows by the number
    // of files left out for their extension.
    static QStringList fileListAtDirenctory(const QString& folder, const QStringList& filter,
                                            QStringList* unusable = nullptr, int* skipped = nullptr);
    static constexpr const char* kUnusableFileNameReason = "the file name is not valid UTF-8; rename it";
    // A path as one line of plain text: C0 controls (line breaks and tabs
    // included) and DEL become \xNN, C1 controls, U+FFFD (what a byte that
    // was not UTF-8 became), line and paragraph separators, bidirectional
    // controls and lone surrogates become \uNNNN (lower-case hex). Anything
    // else is kept, so a name can't forge or reorder a line of output.
    static QString printablePath(const QString& path);
    // The same for a path in the file system's bytes: valid UTF-8 is shown as
    // by printablePath, each byte that is not part of it as \xNN, e.g.
    // "/music/caf\xe9.mp3".
    static QString printableNativePath(const QByteArray& nativePath);
    static QStringList getSupportedFmts(); // the accepted input extensions, lower case
    // The user's home folder: $HOME, or the user database's entry when HOME
    // is unset or empty, unless a home folder was injected with
    // setHomeDirectoryOverride.
    static QString RealHomeDirectory();
    static void setHomeDirectoryOverride(const QString& folder); // empty: no override
    static QString homeDirectoryOverride(); // empty when there is none
    // Bookmarks of granted folders are their cleaned absolute paths.
    static QByteArray BookmarkDataForURL(const QString& folder);
    // The folder of a bookmark while it is still a folder, else an empty text.
    static QString folderForBookmarkData(const QByteArray& data);

    // ---- identity and versions ----
    static QString getProductName();          // "Velmo Converter"
    static QString bundleID();                // the application's reverse-domain identifier
    static QString getSystemVersionString();  // "0.0.0"
    static QString getAppVersion();           // three dot-separated parts
    static QString getAppBuildNumber();
    static QString getAppBuildVersion();      // version "." build number
    static bool isMacOS1080AndLatter() { return true; }
    static QString computerModel() { return QStringLiteral("Mac"); }
    static double getScreenScaleFactor();     // read once, then cached
    static QString getGUID();                 // made and stored under "guid" on first use
    static QString encodedURLParameterString(const QString& text);

    // ---- pictures (sizes and rectangles with the origin at the bottom left) ----
    // The picture encoded in the type named by the extension ("png", "PNG",
    // "jpg", "jpeg", "JPG", "JPEG", "bmp", "gif", "tif", "tiff", "jpg2000", ...,
    // case as listed); an unknown extension or a type Qt cannot write: empty.
    static QByteArray imageDataRepresentationOfType(const QImage& image, const QString& extension);
    // The size shrunk in proportion until it fits max; never enlarged. rate, when
    // given, receives the divisor used (untouched when nothing shrinks).
    static QSizeF getSizeWithOriginMax(const QSizeF& size, const QSizeF& max, double* rate = nullptr);
    // Where an overlay stands in a frame for a position code (0 top left,
    // 1 top right, 2 centre, 3 bottom left, 4 bottom right, else the origin),
    // fitted into the frame less 20 and kept 10 from the edges. Bottom-left
    // origin: a painter with a top-left origin uses y' = frame height - y - h.
    static QRectF getFrameWithBkgSizeOverlaySizePosition(const QSizeF& frame, const QSizeF& overlay, int position);
    // The pixel font used for watermark texts.
    static QFont systemFontWithPixelSize(int pixelSize);
    // The watermark overlay picture: drawn on a transparent canvas of canvasSize
    // (type 0: the text in the system font of fontPixelSize pixels, text colour
    // and, when bgColor is valid, a background box, both at opacity transValue;
    // type 1: the picture scaled into its place at opacity transValue), then
    // scaled to destSize when that is neither empty nor canvasSize. Null when
    // there is nothing to draw (empty text, no picture, other type).
    static QImage getOverlayImgWithSize(const QSizeF& canvasSize, qint64 waterMarkType,
                                        const QString& waterMarkText, const QColor& txtColor,
                                        const QColor& txtBgColor, qint64 fontPixelSize,
                                        const QImage& wmImage, double transValue,
                                        qint64 position, const QSizeF& destSize);
};
