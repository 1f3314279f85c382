// Shared pieces of the main window and file dialog tests: the application object, a message
// box service that records instead of showing, a driver for modal dialogs and small PDF files.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/DialogEx.h"
#include "ui/MessageBox.h"
#include "PdfBuilder.h"

namespace folioscope::test {

// The one application object of the test program, made on first use and kept to the end.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_ui_main";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// The child of `parent` named `name` (a component's object name); fails the test when missing.
template <typename T = QWidget>
T* Child(const QObject& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

struct RecordedBox {
  QWidget* owner;
  std::string text;
  std::string caption;
  TMsgIcon icon;
};

// Records every box and beep; installed for its lifetime.
class RecordingBoxes : public TMessageBoxService {
 public:
  RecordingBoxes() { SetMessageBoxes(this); }
  ~RecordingBoxes() override { SetMessageBoxes(nullptr); }
  void Show(QWidget* owner, const std::string& text, const std::string& caption,
            TMsgIcon icon) override {
    boxes.push_back({owner, text, caption, icon});
  }
  void Beep() override { ++beeps; }

  std::vector<RecordedBox> boxes;
  int beeps = 0;
};

// Runs `drive` on the first modal dialog that appears (checked every 10 ms), so that a test can
// work a dialog a command runs with exec(). `drive` must close the dialog. A dialog that does
// not appear within 5 s, or is still open 5 s after `drive`, fails the test and is closed so
// the test cannot hang.
inline void WhenModalShows(std::function<void(QWidget&)> drive) {
  struct State {
    QElapsedTimer clock;
    QPointer<QWidget> driven;
    bool started = false;
  };
  auto state = std::make_shared<State>();
  state->clock.start();
  // The timer owns the state through its connection; deleting the timer releases both.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, state, drive] {
    State& s = *state;
    QWidget* modal = QApplication::activeModalWidget();
    const bool late = s.clock.elapsed() > 5000;
    if (!s.started && modal != nullptr && !late) {
      s.started = true;
      s.driven = modal;
      s.clock.restart();
      drive(*modal);
      return;
    }
    const bool open = !s.driven.isNull() && s.driven->isVisible();
    if (s.started && !open) {
      timer->stop();
      timer->deleteLater();
    } else if (late) {
      ADD_FAILURE() << (s.started ? "the dialog stayed open" : "no dialog appeared");
      if (open) s.driven->close();
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

// Works the program's file dialog (TOpenDialogEx) that opens next, through its test hook:
// types `path` into its name box and confirms it, or cancels it when `path` is empty.
// `inspect` sees the dialog first. An answer still unused when the next one is given, or 5 s
// later, fails the test (no dialog appeared).
inline void AnswerFileDialog(const std::string& path,
                             std::function<void(QFileDialog&)> inspect = nullptr) {
  static int given = 0;
  const int number = ++given;
  auto used = std::make_shared<bool>(false);
  if (TOpenDialogEx::HasNextAnswer()) ADD_FAILURE() << "an earlier file dialog answer was not used";
  TOpenDialogEx::SetNextAnswer([path, inspect, used](QFileDialog& dialog) {
    *used = true;
    if (inspect) inspect(dialog);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (path.empty() || name == nullptr) {
      dialog.reject();
    } else {
      name->setText(QString::fromStdString(path));
      static_cast<QDialog&>(dialog).accept();  // the file dialog's own accept, virtually
    }
  });
  QTimer::singleShot(5000, [number, used] {
    if (*used) return;
    ADD_FAILURE() << "no file dialog appeared";
    if (number == given) TOpenDialogEx::SetNextAnswer(nullptr);
  });
}

// A one-page document with an information dictionary (title, author) and an outline of two
// chapters, the first with one section.
inline std::string DocumentWithOutline(const std::string& title = "(Report Title)",
                                       const std::string& trailerExtra = "") {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Title " + title + " /Author (Ann) >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 3 >>");
  pdf.Object(6, "<< /Title (Chapter 1) /Parent 5 0 R /First 7 0 R /Last 7 0 R /Next 8 0 R >>");
  pdf.Object(7, "<< /Title (Section 1.1) /Parent 6 0 R >>");
  pdf.Object(8, "<< /Title (Chapter 2) /Parent 5 0 R /Prev 6 0 R >>");
  pdf.Object(9, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  pdf.Finish("/Size 10 /Root 1 0 R /Info 4 0 R " + trailerExtra);
  return pdf.Bytes();
}

// The same document behind an /Encrypt entry.
inline std::string EncryptedDocument() { return DocumentWithOutline("(Secret)", "/Encrypt 9 0 R"); }

// An outline whose second item runs into the end of the file: the listing fails.
inline std::string DocumentWithBrokenOutline() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R >>");
  pdf.Object(6, "<< /Title (First) /Next 7 0 R >>");
  pdf.Entry(7, pdf.Offset());
  pdf.Raw("7 0 obj\n<< /Title (Second) /Next 6 0 R\n");
  pdf.Finish("/Size 8 /Root 1 0 R");
  return pdf.Bytes();
}

}  // namespace folioscope::test
