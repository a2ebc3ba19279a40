#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// The open panels. Qt's dialog cannot pick files and folders at once, so
// there is one road for each. The answer comes by callback (empty when the
// user cancelled); tests hand in a fake.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    using Answer = std::function<void(const QStringList& paths)>;
    // Several files whose extensions are among `extensions` (lower case).
    virtual void chooseFiles(QWidget* parent, const QStringList& extensions, Answer answer) = 0;
    virtual void chooseFolder(QWidget* parent, Answer answer) = 0;
    // Folders only, under the panel's title; several at once when `multiple`.
    // New folders may be made from the panel.
    virtual void chooseFolders(QWidget* parent, const QString& title, bool multiple, Answer answer) = 0;
};

// The real panels, as window-modal sheets.
class DialogFileChooser : public FileChooser {
public:
    void chooseFiles(QWidget* parent, const QStringList& extensions, Answer answer) override;
    void chooseFolder(QWidget* parent, Answer answer) override;
    void chooseFolders(QWidget* parent, const QString& title, bool multiple, Answer answer) override;
};
