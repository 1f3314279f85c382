// A short looping animation that suggests searching: a magnifying glass sweeping over an open
// folder while sheets rise out of it. Drawn in code; a timer steps it only while it is active.
#pragma once

#include <QTimer>
#include <QWidget>

namespace folioscope {

class TAnimate : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrameCount = 30;  // frames 0 to 29, then again from 0
  static constexpr int kFrameInterval = 80;  // milliseconds

  explicit TAnimate(QWidget* parent = nullptr);

  // Starts the loop from its first frame, or stops it on the current frame.
  void SetActive(bool active);
  bool Active() const { return timer_.isActive(); }
  int Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void NextFrame();

  QTimer timer_;
  int frame_ = 0;
};

}  // namespace folioscope
