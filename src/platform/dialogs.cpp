#include "dialogs.h"

#include "forms.h"
#include "qtstr.h"

#include <QFile>
#include <QFileDialog>

std::function<bool(TSaveDialog& Dialog)> TSaveDialog::ExecuteHook;

bool TSaveDialog::Execute() {
  if (ExecuteHook)
    return ExecuteHook(*this);
  auto* Form = dynamic_cast<TForm*>(Owner());
  // A Qt parent makes the dialog transient for that window, so the desktop keeps it above it.
  QFileDialog D(Form ? Form->Widget() : nullptr, ToQString(Title), QString(), ToQString(Filter));
  D.setAcceptMode(QFileDialog::AcceptSave);
  if (!FileName.empty())
    D.selectFile(QFile::decodeName(FileName.c_str()));
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty())
    return false;
  FileName = QFile::encodeName(D.selectedFiles().front()).toStdString();
  return true;
}
