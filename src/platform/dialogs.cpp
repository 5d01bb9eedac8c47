#include "dialogs.h"

#include "forms.h"
#include "qtstr.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPointer>

std::function<bool(TSaveDialog& Dialog)> TSaveDialog::ExecuteHook;

namespace {

// Qt's icon provider tells a file's type by reading its first bytes where the name does not tell
// it, on the thread that asks: for the path typed into the dialog that is the program's own. A
// pseudo-file that blocks on read (/proc/kmsg) hung the program for good, signals included. This
// one tells files by their names alone and opens none.
class TNameIconProvider : public QFileIconProvider {
public:
  QIcon icon(IconType Type) const override { return QFileIconProvider::icon(Type); }
  QIcon icon(const QFileInfo& Info) const override {
    if (Info.isRoot())
      return icon(Drive);
    if (Info.isDir())
      return icon(Folder);
    return QIcon::fromTheme(MimeOf(Info).iconName(), icon(File));
  }
  QString type(const QFileInfo& Info) const override {
    if (Info.isRoot() || Info.isDir())
      return QFileIconProvider::type(Info);
    const QMimeType M = MimeOf(Info);
    return M.isDefault() ? QStringLiteral("File") : M.comment();
  }

private:
  static QMimeType MimeOf(const QFileInfo& Info) {
    return QMimeDatabase().mimeTypeForFile(Info.fileName(), QMimeDatabase::MatchExtension);
  }
};

} // namespace

bool TSaveDialog::Execute() {
  if (ExecuteHook)
    return ExecuteHook(*this);
  // A Qt parent makes the dialog transient for the window of the form that owns this component,
  // so the desktop keeps it above that window; should the window go meanwhile, it takes the dialog
  // with it.
  QPointer<QFileDialog> D =
      new QFileDialog(DialogParentOf(this), ToQString(Title), QString(), ToQString(Filter));
  TNameIconProvider Icons;
  D->setIconProvider(&Icons);
  D->setAcceptMode(QFileDialog::AcceptSave);
  if (!FileName.empty())
    D->selectFile(QFile::decodeName(FileName.c_str()));
  const bool Chosen = D->exec() == QDialog::Accepted && D && !D->selectedFiles().isEmpty();
  if (Chosen)
    FileName = QFile::encodeName(D->selectedFiles().front()).toStdString();
  delete D.data();
  return Chosen;
}
