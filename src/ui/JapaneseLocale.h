// The program's locale: Japanese (Japan), whatever the user's environment says, as every text
// of the program is Japanese. The toolkit's own texts (buttons, the file dialogs' labels) come
// from its Japanese catalogue, which the program's start-up installs.
#pragma once

#include <QIdentityProxyModel>

namespace folioscope {

// Makes Japanese (Japan) the default locale of the toolkit (the names of file types in the
// system's MIME database follow it) and has every file dialog of the program list sizes,
// dates and folders in it (TJapaneseFileListing), the dialogs made by other windows too. Once
// per application object; later calls do nothing. The main window calls it when it is created,
// before any other window.
void UseJapaneseLocale();

// A file dialog's listing (Qt's file system model) with the columns the toolkit formats in the
// system's locale instead of the default one given in Japanese: the size ("892 バイト",
// "1.21 KiB"), the type of a folder (the MIME database's name for a folder, "フォルダー"; files
// already take their names from it), and the date ("2024/04/15 17:30").
class TJapaneseFileListing : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace folioscope
