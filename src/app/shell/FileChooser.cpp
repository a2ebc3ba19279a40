/*
 * Implements the file-chooser interface with QFileDialog. Each method builds a dialog for its case
 * and hands it to openDialog, which shows it window-modal and returns at once; the answer is
 * called later, when the dialog finishes, with the selected paths or an empty list.
 */
#include "FileChooser.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace {

void openDialog(QFileDialog* dialog, FileChooser::Answer answer)
{
    // The dialog deletes itself after closing, so the caller keeps no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        // Any result other than Accepted gives the answer an empty list.
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

} // namespace

void DialogFileChooser::chooseFiles(QWidget* parent, const QStringList& extensions, Answer answer)
{
    auto* dialog = new QFileDialog(parent, QObject::tr("Add Files"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    dialog->setNameFilters({QObject::tr("Media files (%1)").arg(patterns.join(QLatin1Char(' '))),
                            QObject::tr("All files (*)")});
    openDialog(dialog, std::move(answer));
}

void DialogFileChooser::chooseFolder(QWidget* parent, Answer answer)
{
    auto* dialog = new QFileDialog(parent, QObject::tr("Add Folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    openDialog(dialog, std::move(answer));
}

void DialogFileChooser::chooseFolders(QWidget* parent, const QString& title, bool multiple, Answer answer)
{
    auto* dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (multiple) {
        // Native folder panels pick one folder; Qt's own lists take several
        // once their selection allows it.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // These views exist only in Qt's own dialog, which the option above selects; they are
        // found by their object names and allowed to select several items.
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>(QStringLiteral("listView"))
                 + dialog->findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    openDialog(dialog, std::move(answer));
}
