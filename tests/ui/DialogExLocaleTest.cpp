// The file dialogs speak the program's Japanese whatever the environment's locale: sizes,
// dates and type names in their listings, in the program's own dialogs and in a file dialog
// another window makes (the batch dialog's folder browser).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <map>

#include "ui/DialogEx.h"
#include "ui/JapaneseLocale.h"
#include "frm_MainTestSupport.h"

namespace folioscope {
namespace {

using test::TempDir;

struct ListedEntry {
  QString size;
  QString type;
  QString date;
};

// The detail view's rows once the folder's entries (and their types, found by a worker
// thread) have arrived, by name.
std::map<QString, ListedEntry> Listing(QFileDialog& dialog, int expected) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  EXPECT_NE(view, nullptr);
  std::map<QString, ListedEntry> rows;
  if (view == nullptr) return rows;
  for (int wait = 0; wait < 500; ++wait) {
    rows.clear();
    const QAbstractItemModel& model = *view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model.rowCount(root); ++row) {
      const auto text = [&](int column) { return model.index(row, column, root).data().toString(); };
      rows[text(0)] = {text(1), text(2), text(3)};
    }
    bool typed = static_cast<int>(rows.size()) == expected;
    for (const auto& [name, entry] : rows) typed = typed && !entry.type.isEmpty();
    if (typed) break;
    QTest::qWait(10);
  }
  return rows;
}

TEST(DialogExLocale, ListingsShowSizesDatesAndTypesInJapanese) {
  QApplication& app = test::App();
  (void)app;
  UseJapaneseLocale();
  TempDir dir;
  dir.Write("notes.txt", std::string(100, 'a'));
  std::filesystem::create_directory(dir / "sub");
  const QString folder = QString::fromStdString(dir.Path().string());
  const QRegularExpression shortDate(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));

  std::map<QString, ListedEntry> fromOpenDialog;
  std::map<QString, ListedEntry> fromBrowser;
  TOpenDialogEx open;
  open.SetInitialDir(dir.Path().string());
  test::AnswerFileDialog("", [&](QFileDialog& dialog) { fromOpenDialog = Listing(dialog, 2); });
  EXPECT_FALSE(open.Execute());

  // As the batch dialog makes its folder browser: a plain file dialog, folders only.
  QFileDialog browser(nullptr, QString(), folder);
  browser.setFileMode(QFileDialog::Directory);
  browser.setOption(QFileDialog::ShowDirsOnly, true);
  browser.setOption(QFileDialog::DontUseNativeDialog, true);
  test::WhenModalShows([&](QWidget&) {
    fromBrowser = Listing(browser, 1);
    browser.reject();
  });
  browser.exec();

  ASSERT_EQ(fromOpenDialog.size(), 2u);
  const ListedEntry& file = fromOpenDialog[QStringLiteral("notes.txt")];
  EXPECT_EQ(file.size, QStringLiteral("100 バイト"));
  EXPECT_EQ(file.type, QStringLiteral("平文テキストドキュメント"));
  EXPECT_TRUE(shortDate.match(file.date).hasMatch()) << file.date.toStdString();
  for (auto* listing : {&fromOpenDialog, &fromBrowser}) {
    ASSERT_EQ(listing->count(QStringLiteral("sub")), 1u);
    const ListedEntry& sub = (*listing)[QStringLiteral("sub")];
    EXPECT_EQ(sub.size, QString());
    EXPECT_EQ(sub.type, QStringLiteral("フォルダー"));
    EXPECT_TRUE(shortDate.match(sub.date).hasMatch()) << sub.date.toStdString();
  }
}

}  // namespace
}  // namespace folioscope
