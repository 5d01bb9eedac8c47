#include "dialogs.h"

#include "forms.h"
#include "qtstr.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>

std::function<bool(TSaveDialog& Dialog)> TSaveDialog::ExecuteHook;

bool TSaveDialog::Execute() {
  if (ExecuteHook)
    return ExecuteHook(*this);
  // A Qt parent makes the dialog transient for the window of the form that owns this component,
  // so the desktop keeps it above that window; should the window go meanwhile, it takes the dialog
  // with it.
  QPointer<QFileDialog> D =
      new QFileDialog(DialogParentOf(this), ToQString(Title), QString(), ToQString(Filter));
  D->setAcceptMode(QFileDialog::AcceptSave);
  if (!FileName.empty())
    D->selectFile(QFile::decodeName(FileName.c_str()));
  const bool Chosen = D->exec() == QDialog::Accepted && D && !D->selectedFiles().isEmpty();
  if (Chosen)
    FileName = QFile::encodeName(D->selectedFiles().front()).toStdString();
  delete D.data();
  return Chosen;
}
