// No folder the file dialog shows can stop the program: it tells the type of a file by its name,
// and opens none of the files it lists (a pseudo-file such as /proc/kmsg blocks a read for good).
#include "application.h"
#include "dialogs.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// The files of a folder that anything opened since the watch began, by name.
class TOpenWatch {
public:
  explicit TOpenWatch(const std::string& Folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(FFd, Folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~TOpenWatch() { ::close(FFd); }
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  std::vector<std::string> Opened() {
    std::vector<std::string> Names;
    alignas(inotify_event) char Buffer[4096];
    for (ssize_t N; (N = ::read(FFd, Buffer, sizeof Buffer)) > 0;)
      for (char* P = Buffer; P < Buffer + N;) {
        const auto* E = reinterpret_cast<const inotify_event*>(P);
        if (E->len > 0 && !(E->mask & IN_ISDIR))
          Names.emplace_back(E->name);
        P += sizeof(inotify_event) + E->len;
      }
    return Names;
  }

private:
  int FFd;
};

class FileDialogTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Named without an extension, its content would say a PDF document; and one told by its
    // name.
    Put("kmsg", "%PDF-1.4\n");
    Put("notes.txt", "notes\n");
  }
  TApplication App;
};

// The check itself: Qt's own provider reads a file whose name does not tell its type.
TEST_F(FileDialogTest, QtsOwnIconProviderReadsAFileToTellItsType) {
  TOpenWatch Watch(Dir);
  QFileIconProvider Qt;
  Qt.type(QFileInfo(QString::fromStdString(Path("kmsg"))));
  const std::vector<std::string> Opened = Watch.Opened();
  EXPECT_NE(std::find(Opened.begin(), Opened.end(), "kmsg"), Opened.end());
}

TEST_F(FileDialogTest, TheFileDialogTellsFilesByTheirNamesAndOpensNone) {
  auto* Form = new TForm(&App);
  auto* Dialog = new TSaveDialog(Form);
  const QString Path = QString::fromStdString(Dir);
  TOpenWatch Watch(Dir);
  QString KmsgType, NotesType;
  bool Listed = false;
  QTimer::singleShot(0, [&] {
    auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    D->setDirectory(Path);
    auto* Model = D->findChild<QFileSystemModel*>();
    ASSERT_NE(Model, nullptr);
    // Listed, with the type column filled in as the dialog shows it.
    Listed = QTest::qWaitFor([&] {
      const QModelIndex Kmsg = Model->index(Path + "/kmsg", 2);
      const QModelIndex Notes = Model->index(Path + "/notes.txt", 2);
      KmsgType = Model->data(Kmsg).toString();
      NotesType = Model->data(Notes).toString();
      return !KmsgType.isEmpty() && !NotesType.isEmpty();
    });
    QAbstractFileIconProvider* Icons = D->iconProvider();
    KmsgType = Icons->type(QFileInfo(Path + "/kmsg"));
    Icons->icon(QFileInfo(Path + "/kmsg"));
    D->reject();
  });
  EXPECT_FALSE(Dialog->Execute());
  EXPECT_TRUE(Listed);
  EXPECT_EQ(Watch.Opened(), std::vector<std::string>{});
  EXPECT_FALSE(KmsgType.contains(QStringLiteral("PDF"))) << KmsgType.toStdString();
  EXPECT_TRUE(NotesType.contains(QStringLiteral("text"), Qt::CaseInsensitive))
      << NotesType.toStdString();
}

} // namespace
