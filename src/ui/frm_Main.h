// The main window: opens a PDF file from the open dialog or a drop, shows its document report
// and bookmark listing on two tabs, saves and copies them, switches the bookmark mode, keeps
// its placement in the settings file (SettingsIniPath) and starts the batch CSV report dialog.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "pdf/PDFAnalyst.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace folioscope {

class TOpenDialogEx;
class TSaveDialogEx;
class TReportMemo;
class TStatusBar;

// The caption while no file is shown; a file's name follows it after " - ".
inline constexpr std::string_view MainCaption = "Folioscope v1.20";
// The product's home page, opened by GoHomeClick: the build's FOLIOSCOPE_HOME_URL, or when the
// build names none, the README installed with the program (HomePageUrl).
#ifndef FOLIOSCOPE_HOME_URL
#define FOLIOSCOPE_HOME_URL ""
#endif
inline constexpr std::string_view kHomePageUrl = FOLIOSCOPE_HOME_URL;

// The most text a memo is given: a listing beyond it is cut after its last whole line that fits.
inline constexpr size_t kMemoTextLimit = size_t{64} << 20;  // 64 MiB

// Replaces the whole text of `memo` by the lines of `lines`, each followed by CR LF, in one
// step (an entry holding CR or LF shows as more than one line). Lines that would take the text
// past `limit` bytes are left out, and a last line says how many.
void LoadMemoFromStrings(TReportMemo& memo, const TStringList& lines,
                         size_t limit = kMemoTextLimit);

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Runs FormCreate with the settings file of the running executable (SettingsIniPath).
  explicit TfrmMain(QWidget* parent = nullptr);
  // The same with the placement kept in `iniPath` (native path).
  TfrmMain(QWidget* parent, std::string iniPath);
  ~TfrmMain() override;

  // The save dialog every save command shares; users set its filter and default extension.
  TSaveDialogEx* SaveDialog() const { return saveDialog_; }
  TOpenDialogEx* OpenDialog() const { return openDialog_; }
  // The batch CSV report dialog that CSVReport1Click shows (not owned; without one the command
  // does nothing). It must enable this window again when it closes, and must not be a child of
  // this window, which the command disables.
  void SetCsvReportDialog(QWidget* dialog) { csvReportDialog_ = dialog; }

  // Opens one file by name (native path): follows a ".lnk" shortcut, ignores a name that is not
  // an existing ".pdf" file, loads it and shows its report. A load failure shows the fixed
  // "Error" box; a failure of the report leaves to the caller.
  void OpenPDFFile(const std::string& fileName);

  // Whether the files of today (PDF 1.5 to 2.0, cross-reference and object streams, repair of
  // damaged files) are read: the 設定 menu's checkable item, kept in the INI file under a
  // section of its own. The next file opened and the next batch run follow it.
  bool ModernReading() const;
  // Whether the bookmark listing gives each bookmark's page and page label: the checkable item
  // under 設定 > しおり, kept in the INI file. The next file opened follows it.
  bool BookmarkPages() const;

  // Opens `fileName` (native path) exactly as a drop of that one file: the name cut as a
  // drop's, and opened once the event loop runs. The program's command line uses it.
  void DropFile(std::string fileName);

  // The analyzer of the file shown last; null before the first file.
  const TPDFAnalyst* Analyst() const { return analyst_.get(); }
  // Raises EOutputIsInput when `outputPath` names the PDF file the window has open (the
  // window reads it again for every report): nothing the window writes may replace it.
  void RefuseOpenFile(const std::string& outputPath) const;
  const std::string& IniPath() const { return iniPath_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Construction of the form's components.
  void CreateActions();
  void CreateMenu();
  void CreateToolBar(QWidget* coolBar);
  QWidget* CreateTabSheet(int number, TReportMemo*& memo, TStatusBar*& statusBar);
  void CreateComponents();

  // Event handlers, named after their component and event.
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void FormResize();
  void WMDropFiles(const std::string& fileName);
  void ToolButton1Click();
  void Exit1Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void B1Click();
  void B2Click();
  void Modern1Click();
  void Pages1Click();
  void CSVReport1Click();
  void Contents1Click();
  void GoHomeClick();

  // Builds the report of the current analyzer into the memos and the status bars, with the
  // window disabled and the wait cursor shown meanwhile (both restored on every way out).
  // Raises what the report builder raises; the memos are then left as they were.
  void ShowDocumentReport();
  void ReadPlacement();
  void ReadReadingMode();
  void ReadBookmarkPages();
  void KeepOnScreen();
  void FitFrame();
  int32_t PlacementToStore(size_t index, int32_t current) const;
  // Panel 0 of both status bars: the notice of the file just opened (encrypted, repaired, or
  // refused as one the modern reading reads), so that both tabs say the same.
  void ShowNotice(const std::string& cp932);
  // Each new file takes the notices that belonged to the one before from both bars: the
  // repaired notice and the advice to switch the modern reading on. The encryption notice
  // stays until something else writes its panel, as it always did.
  void ForgetFileNotices();
  void SaveMemo(const TReportMemo& memo, const std::string& filter, const std::string& ext);
  void CopyMemo(const TReportMemo& memo);
  void ShowHint(const QString& hint);
  void ChangeHint(const QString& hint);
  void SetCaption(const std::string& cp932);

  std::string iniPath_;
  // The hint shown last (QString() before the first), and whether an empty one waits.
  QString currentHint_;
  bool emptyHintPending_ = false;
  // The frame position read from the INI file while the window, maximized from the start, has
  // never been normal.
  std::optional<QPoint> zoomedFromStart_;
  // Left, Top, Width and Height as the INI file gave them (unset when not read) and as the
  // window took them on, fitted to the screen (KeepOnScreen); FormClose writes the file's own
  // value for each one the window still has as fitted (PlacementToStore).
  std::array<std::optional<int32_t>, 4> storedPlacement_;
  std::array<int32_t, 4> fittedPlacement_{};
  // Whether the window still waits for its frame to be known and fitted into the screen.
  bool frameFitPending_ = true;
  std::unique_ptr<TPDFAnalyst> analyst_;  // FAnalyst
  TOpenDialogEx* openDialog_ = nullptr;
  TSaveDialogEx* saveDialog_ = nullptr;
  QWidget* csvReportDialog_ = nullptr;

  // The components, with their object names (the form's component names) in comments.
  QAction* openAction_ = nullptr;           // PDF1
  QAction* exitAction_ = nullptr;           // Exit1
  QAction* indentedModeAction_ = nullptr;   // B1
  QAction* csvModeAction_ = nullptr;        // B2
  QAction* bookmarkPagesAction_ = nullptr;  // Pages1
  QAction* modernReadingAction_ = nullptr;  // Modern1
  QAction* csvReportAction_ = nullptr;      // CSVReport1
  QAction* readMeAction_ = nullptr;         // Contents1
  QAction* homePageAction_ = nullptr;       // GoHome
  QToolBar* toolBar_ = nullptr;             // ToolBar1
  QTabWidget* tabs_ = nullptr;              // PageControl1
  TReportMemo* reportMemo_ = nullptr;       // RichEdit1
  TReportMemo* bookmarkMemo_ = nullptr;     // RichEdit2
  TStatusBar* reportStatusBar_ = nullptr;   // StatusBar1
  TStatusBar* bookmarkStatusBar_ = nullptr; // StatusBar2
};

}  // namespace folioscope
