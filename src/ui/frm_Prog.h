// The progress window of the batch run: the searching animation or the progress bar with its
// "position/maximum" label, and the stop button. It is the progress the run drives, so the run
// sees this window only through TCsvReportProgress. The user cannot close it: it is hidden and
// shown by the CSV report dialog alone.
#pragma once

#include <QWidget>
#include <string>

#include "report/CsvReport.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace folioscope {

class TAnimate;

class TfrmProg : public QWidget, public TCsvReportProgress {
  Q_OBJECT

 public:
  explicit TfrmProg(QWidget* parent = nullptr);

  // TCsvReportProgress. Texts are code page 932.
  void SetCaption(const std::string& text) override;
  void ShowSearching() override;
  void ShowAnalysing() override;
  void SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                   const std::string& label) override;
  void ProcessEvents() override;
  bool EscapePressed() override;

  // The stop button: emits stopRequested; the run sees it at its next poll.
  void Button1Click();

 signals:
  // The user asked the run to stop (the stop button).
  void stopRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();

  // The components, with their object names in comments.
  QProgressBar* progressBar_ = nullptr;  // ProgressBar1
  TAnimate* searchAnimation_ = nullptr;  // Animate1
  QLabel* positionLabel_ = nullptr;      // Label1
  QPushButton* stopButton_ = nullptr;    // Button1
  bool placed_ = false;
};

}  // namespace folioscope
