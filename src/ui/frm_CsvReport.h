// The batch CSV report dialog: the input folder, whether subfolders are searched, the output
// file, and the run with the progress window. Not modal: the main window disables itself while
// the dialog is open, and the dialog enables it again when it closes.
#pragma once

#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace folioscope {

class TfrmMain;
class TfrmProg;

class TfrmCsvReport : public QWidget {
  Q_OBJECT

 public:
  // The dialog borrows the main window's save dialog and drives `progress` during a run; it
  // registers itself as the main window's CSV report dialog and listens to the stop button.
  TfrmCsvReport(TfrmMain& mainWindow, TfrmProg& progress, QWidget* parent = nullptr);

  // The stop request of the run: cleared by the run button, set by the progress window's stop
  // button and by the run itself on the Escape key.
  bool CancelRequested() const { return cancelRequested_; }

  // The batch run over `folder` into `outputPath` (native paths) with the progress window;
  // failures of the output files propagate.
  void RunCsvReport(const std::string& folder, const std::string& outputPath,
                    bool includeSubfolders);

  // Event handlers, public so that a script or a test can press the buttons.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateComponents();
  QToolButton* CreateSpeedButton(const char* name, const QRect& geometry);
  void FormClose();
  // Enables the run button once both boxes hold text.
  void EnableRunWhenReady();
  // The main window has gone: a run in progress is stopped as the stop button stops it (what
  // was gathered is written) and the dialog closes once the run has ended; else at once.
  void CloseWithMainWindow();

  TfrmMain& mainWindow_;
  TfrmProg& progress_;
  bool cancelRequested_ = false;  // FCancel
  // The components, with their object names in comments.
  QLabel* inputLabel_ = nullptr;              // Label1
  QLineEdit* folderEdit_ = nullptr;           // Edit1
  QToolButton* chooseFolderButton_ = nullptr; // SpeedButton1
  QCheckBox* subfoldersCheckBox_ = nullptr;   // CheckBox1
  QLabel* outputLabel_ = nullptr;             // Label2
  QLineEdit* outputEdit_ = nullptr;           // Edit2
  QToolButton* chooseOutputButton_ = nullptr; // SpeedButton2
  QToolButton* runButton_ = nullptr;          // SpeedButton3
  QToolButton* cancelButton_ = nullptr;       // SpeedButton4
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool placed_ = false;
};

}  // namespace folioscope
