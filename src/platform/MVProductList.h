#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One entry of the product list: the name shown under the slide, the slide's
// picture (a web address or the name of a bundled picture) and the page a
// click on the slide opens.
struct MVProduct {
    QString name;
    QString screenshot;
    QString appstorelink;
    bool operator==(const MVProduct&) const = default;
};

using MVProductArray = QList<MVProduct>;

// Reading and comparing product lists. The list comes from the maker's server
// and is kept as a file, so it is checked before anything trusts it: UTF-8
// JSON, an array of at most kMaxProducts objects whose "name", "screenshot"
// and "appstorelink" are texts (other keys are ignored), at most kMaxBytes.
class MVProductList {
public:
    static constexpr qsizetype kMaxProducts = 64;
    static constexpr qint64 kMaxBytes = 256 * 1024;
    static constexpr qsizetype kMaxFieldLength = 2048;

    // The list in the bytes, or none (with the reason in why) when they are
    // not a list of that form.
    static std::optional<MVProductArray> parse(const QByteArray& bytes, QString* why = nullptr);

    // Whether a downloaded list differs from the current one: another count,
    // or some position whose name, picture or link differs. No current list
    // counts as an empty one.
    static bool isChanged(const std::optional<MVProductArray>& current, const MVProductArray& downloaded);
};
