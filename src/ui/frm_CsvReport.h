// The batch CSV report dialog: the input folder, whether subfolders are searched, the output
// file, and the run with the progress window. Not modal: the main window disables itself while
// the dialog is open, and the dialog enables it again when it closes. The run works on a
// thread of its own (TCsvReportRun) while the windows go on answering.
#pragma once

#include <QWidget>
#include <string>

#include "ui/CsvReportRun.h"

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

  // The stop request of the run: cleared when a run starts, set by RequestStop; when the run
  // has ended, whether it was stopped.
  bool CancelRequested() const { return cancelRequested_; }

  // From the run button until the run has ended and the dialog is back (runEnded).
  bool Running() const { return running_; }

  // Starts the batch run over `folder` into `outputPath` (native paths) with the progress
  // window. An output that is the file open in the main window is refused here, before the run
  // starts; the other failures of the output files come with the run's end.
  void RunCsvReport(const std::string& folder, const std::string& outputPath,
                    bool includeSubfolders);

  // The one stop request of a run: the progress window's stop button, the Escape key and the
  // closing of the main window make it. Nothing when no run is going.
  void RequestStop();

  // Event handlers, public so that a script or a test can press the buttons.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

 signals:
  // A run has ended and the dialog is back as after every run (a failure has been shown, and
  // the dialog has closed when the main window went meanwhile).
  void runEnded();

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
  // Step 1 of the run button and its undoing (step 3), whether the run ended, was stopped or
  // failed.
  void BeginRun();
  void EndRun();
  // The run has ended: the dialog comes back, then a failure is shown.
  void RunFinished();

  TfrmMain& mainWindow_;
  TfrmProg& progress_;
  TCsvReportRun run_;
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
