// The progress window of the batch run: the searching animation or the progress bar with its
// "position/maximum" label, and the stop button. The run works on a thread of its own; what it
// reports reaches this window on the interface thread (TCsvReportRun's signals, connected by
// the CSV report dialog). The user cannot close it: it is hidden and shown by the dialog alone.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace folioscope {

class TAnimate;

class TfrmProg : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmProg(QWidget* parent = nullptr);

  // What the run shows. Texts are code page 932.
  void SetCaption(const std::string& text);
  // Label1 and ProgressBar1 hidden; the searching animation started and shown.
  void ShowSearching();
  // The animation stopped and hidden; Label1 and ProgressBar1 shown.
  void ShowAnalysing();
  // The bar's range and position, and Label1's text.
  void SetProgress(int32_t minimum, int32_t maximum, int32_t position, const std::string& label);

  // The stop button: emits stopRequested.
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
