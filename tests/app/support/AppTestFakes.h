#pragma once

#include "AlertPresenter.h"
#include "FileChooser.h"
#include "Workspace.h"

#include <QList>

#include <functional>
#include <QStringList>
#include <QUrl>

// Stand-ins for the services the windows are handed: alerts that answer at
// once with a chosen button, open panels that answer with chosen paths, and a
// file manager that only writes down what it was asked to open.
namespace testsupport {

class FakeAlerts : public AlertPresenter {
public:
    void present(QWidget*, const Alert& alert, Answer answer) override
    {
        shown << alert;
        if (whenShown)
            whenShown(alert);
        if (answer)
            answer(answerWith);
    }
    QList<Alert> shown;
    int answerWith = 0;
    // Runs as an alert shows, before it is answered.
    std::function<void(const Alert&)> whenShown;
};

class FakeChooser : public FileChooser {
public:
    void chooseFiles(QWidget*, const QStringList&, Answer answer) override
    {
        ++asked;
        answer(files);
    }
    int asked = 0;
    void chooseFolder(QWidget*, Answer answer) override { answer(folder); }
    void chooseFolders(QWidget*, const QString&, bool, Answer answer) override { answer(folder); }
    QStringList files;
    QStringList folder;
};

class FakeWorkspace : public Workspace {
public:
    bool openURL(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    bool openFolder(const QString& path) override
    {
        opened << path;
        return opensFolders;
    }
    bool selectFile(const QString& path) override
    {
        selected << path;
        return shows;
    }
    bool shows = true;        // false: no file manager could show the file
    bool opensFolders = true; // false: no file manager could open a folder
    QStringList opened, selected;
};

} // namespace testsupport
