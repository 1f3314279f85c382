// The file dialogs: the Help button and its event, the filter form, the default extension and
// the folder remembered between runs.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>

#include "base/CodePage932.h"
#include "ui/DialogEx.h"
#include "frm_MainTestSupport.h"

namespace folioscope {
namespace {

TEST(DialogEx, TheHelpButtonShowsHelpTextAndFiresOnHelpOncePerPress) {
  test::App();
  const struct {
    bool showHelp;
    int presses;
  } cases[] = {{false, 0}, {true, 1}, {true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    TSaveDialogEx dialog;
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    EXPECT_EQ(dialog.HelpText(), Utf8ToCp932("ヘルプ(&H)"));
    dialog.SetShowHelp(c.showHelp);
    std::vector<TOpenDialogEx*> senders;
    dialog.SetOnHelp([&](TOpenDialogEx& sender) { senders.push_back(&sender); });
    bool visible = false;
    QString caption;
    test::WhenModalShows([&](QWidget& modal) {
      EXPECT_EQ(modal.objectName(), QStringLiteral("SaveDialog"));
      auto* help = modal.findChild<QPushButton*>(QStringLiteral("HelpButton"));
      ASSERT_NE(help, nullptr);
      visible = help->isVisible();
      caption = help->text();
      for (int i = 0; i < c.presses; ++i) help->click();
      EXPECT_TRUE(modal.isVisible());  // help does not close the dialog
      modal.close();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(visible, c.showHelp);
    EXPECT_EQ(caption, QStringLiteral("ヘルプ(&H)"));
    EXPECT_EQ(senders, std::vector<TOpenDialogEx*>(c.presses, &dialog));
  }
}

TEST(DialogEx, FiltersTakeQtsForm) {
  const struct {
    const char* given;
    const char* qt;
  } cases[] = {
      {"PDF - Portable Document Format|*.pdf", "PDF - Portable Document Format (*.pdf)"},
      {"TXT - テキストファイル|*.txt|CSV - CSVファイル|*.csv",
       "TXT - テキストファイル (*.txt);;CSV - CSVファイル (*.csv)"},
      {"Reports|*.txt;*.csv", "Reports (*.txt *.csv)"},
      {"Everything", "Everything (*)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TOpenDialogEx::QtFilter(Utf8ToCp932(c.given)), QString::fromUtf8(c.qt)) << c.given;
  }
}

TEST(DialogEx, AConfirmedNameGetsTheDefaultExtensionAndTheFolderIsRemembered) {
  test::App();
  test::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  TSaveDialogEx dialog;
  dialog.SetDefaultExt("csv");
  dialog.SetOverwritePrompt(true);
  test::AnswerFileDialog((dir / "sub" / "out").string(), [](QFileDialog& shown) {
    EXPECT_FALSE(shown.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(shown.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("名前を付けて保存"));
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), (dir / "sub" / "out.csv").string());

  // The next run opens in that folder, and a cancel changes nothing.
  dialog.SetFileName("");
  QString openedIn;
  test::AnswerFileDialog("", [&](QFileDialog& shown) { openedIn = shown.directory().path(); });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(openedIn, QString::fromStdString((dir / "sub").string()));
  EXPECT_EQ(dialog.FileName(), "");
}

// The test hook answers the next dialog of any instance once, with the dialog shown and
// prepared; it is forgotten after that use, and an empty answer withdraws a pending one.
TEST(DialogEx, TheNextAnswerIsHandedTheShownDialogOnce) {
  test::App();
  TOpenDialogEx first;
  first.setObjectName(QStringLiteral("OpenDialog"));
  TSaveDialogEx second;
  QString seenName;
  bool seenVisible = false;
  TOpenDialogEx::SetNextAnswer([&](QFileDialog& shown) {
    seenName = shown.objectName();
    seenVisible = shown.isVisible();
    shown.reject();
  });
  ASSERT_TRUE(TOpenDialogEx::HasNextAnswer());
  EXPECT_FALSE(first.Execute());
  EXPECT_EQ(seenName, QStringLiteral("OpenDialog"));
  EXPECT_TRUE(seenVisible);
  EXPECT_FALSE(TOpenDialogEx::HasNextAnswer());
  TOpenDialogEx::SetNextAnswer([](QFileDialog& shown) { shown.reject(); });
  TOpenDialogEx::SetNextAnswer(nullptr);
  EXPECT_FALSE(TOpenDialogEx::HasNextAnswer());
  test::AnswerFileDialog("");  // another instance takes the next one
  EXPECT_FALSE(second.Execute());
  EXPECT_FALSE(TOpenDialogEx::HasNextAnswer());
}

}  // namespace
}  // namespace folioscope
