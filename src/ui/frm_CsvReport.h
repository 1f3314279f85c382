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
  // registers itself as the main window's CSV report dialog and as the stop button's target.
  TfrmCsvReport(TfrmMain& mainWindow, TfrmProg& progress, QWidget* parent = nullptr);

  // The stop request of the run: cleared by the run button, set by the stop button and by the
  // run itself on the Escape key.
  bool FCancel = false;

  // The batch run over `folder` into `outputPath` (native paths) with the progress window;
  // failures of the output files propagate.
  void RunCsvReport(const std::string& folder, const std::string& outputPath,
                    bool includeSubfolders);

  // Event handlers, public so that a script or a test can press the buttons.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateComponents();
  QToolButton* CreateSpeedButton(const char* name, const QRect& geometry);
  void FormClose();
  // Enables the run button once both boxes hold text.
  void EnableRunWhenReady();

  TfrmMain& mainWindow_;
  TfrmProg& progress_;
  bool running_ = false;
  bool placed_ = false;
};

}  // namespace folioscope
