#include "ui/JapaneseLocale.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace folioscope {
namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

constexpr char kListingsName[] = "JapaneseFileListings";

// The toolkit sizes the detail view's columns for English samples ("128.88 GB", "mp3Folder",
// "10/29/81 02:02PM"): the Japanese texts would be cut. Each column gets the width of a long
// text of its kind (the longest type name of the files the program lists is that of a text
// file), and the dialog grows, within the screen, until the name column keeps its width beside
// them; where the screen is too narrow the name column gives way, down to a floor. The user
// may still drag every column.
void FitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView& header = *view->header();
  const QFontMetrics metrics(view->font());
  const QLocale locale;
  const QString samples[] = {
      locale.formattedDataSize(1023),
      QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment(),
      locale.toString(QDateTime(QDate(2000, 12, 31), QTime(23, 59)), QLocale::ShortFormat)};
  const int padding = metrics.horizontalAdvance(QStringLiteral("www"));
  int taken = 0;
  for (int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
    const int wanted = metrics.horizontalAdvance(samples[column - kSizeColumn]) + padding;
    header.resizeSection(column, wanted);
    taken += wanted;
  }
  int room = view->viewport()->width() - taken;
  const QScreen* screen = dialog.screen();
  const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : dialog.width();
  const int grow = std::clamp(header.sectionSize(0) - room, 0,
                              std::max(0, screenWidth - dialog.frameGeometry().width()));
  if (grow > 0) {
    dialog.resize(dialog.width() + grow, dialog.height());
    room += grow;
  }
  const int nameFloor = metrics.horizontalAdvance(QString(16, QLatin1Char('w')));
  header.resizeSection(0, std::max(nameFloor, std::min(header.sectionSize(0), room)));
}

// Gives each file dialog the Japanese listing as it is shown: the dialogs are made
// in several windows (the open and save dialogs, the batch dialog's folder browser), and the
// toolkit offers no default for the model's formats.
class TFileDialogListings : public QObject {
 public:
  explicit TFileDialogListings(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(kListingsName));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Shown, not polished: a file dialog is polished while it is made, before its owner sets
    // its options; the listing is then set before anything of it is painted.
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QFileDialog*>(watched);
      if (dialog != nullptr && dialog->testOption(QFileDialog::DontUseNativeDialog) &&
          dialog->proxyModel() == nullptr) {
        dialog->setProxyModel(new TJapaneseFileListing(dialog));
        FitColumns(*dialog);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void UseJapaneseLocale() {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr ||
      app->findChild<QObject*>(QString::fromLatin1(kListingsName), Qt::FindDirectChildrenOnly)) {
    return;
  }
  app->installEventFilter(new TFileDialogListings(app));
}

QVariant TJapaneseFileListing::data(const QModelIndex& index, int role) const {
  const int column = index.column();
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr ||
      (column != kSizeColumn && column != kTypeColumn && column != kDateColumn)) {
    return QIdentityProxyModel::data(index, role);
  }
  const QFileInfo info = files->fileInfo(mapToSource(index));
  const QLocale locale;
  switch (column) {
    case kSizeColumn:
      return info.isDir() ? QString() : locale.formattedDataSize(info.size());
    case kTypeColumn:
      if (info.isDir()) {
        // The model's own name for a folder is a text of the toolkit's catalogue that has no
        // Japanese; a file's name it takes from the MIME database, as here.
        return QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
      }
      return QIdentityProxyModel::data(index, role);
    default:
      return locale.toString(info.lastModified(), QLocale::ShortFormat);
  }
}

}  // namespace folioscope
