// The open and save file dialogs of the program: a QFileDialog (Qt's own widgets, so that it
// looks the same everywhere and runs on any platform plugin) behind the properties the windows
// use, with a Help button whose caption is HelpText and whose press fires OnHelp.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace folioscope {

class TOpenDialogEx : public QObject {
  Q_OBJECT

 public:
  using THelpEvent = std::function<void(TOpenDialogEx& sender)>;

  // The dialog opens over `owner` (may be null). HelpText starts as "ヘルプ(&H)".
  explicit TOpenDialogEx(QWidget* owner = nullptr);
  ~TOpenDialogEx() override;

  // Caption of the Help button, code page 932; "&" marks the access key.
  const std::string& HelpText() const { return helpText_; }
  void SetHelpText(std::string text) { helpText_ = std::move(text); }
  // Fired with this dialog once per press of the Help button. Not set by default.
  const THelpEvent& OnHelp() const { return onHelp_; }
  void SetOnHelp(THelpEvent handler) { onHelp_ = std::move(handler); }
  // Whether the Help button is shown (off by default).
  bool ShowHelp() const { return showHelp_; }
  void SetShowHelp(bool on) { showHelp_ = on; }
  // Whether choosing an existing file asks before replacing it (save dialog; off by default).
  bool OverwritePrompt() const { return overwritePrompt_; }
  void SetOverwritePrompt(bool on) { overwritePrompt_ = on; }

  // "description|pattern|description|pattern", code page 932; patterns of one entry are
  // separated by ";". The first entry is selected when the dialog opens.
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  // Extension without the dot, added to a typed name that has none. Empty: none added.
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(std::string ext) { defaultExt_ = std::move(ext); }
  // Native path. Before Execute: the name proposed (its folder, when it has one, is where the
  // dialog opens). After a confirmed Execute: the chosen file.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  // Title of the dialog, code page 932; empty gives "開く" or "名前を付けて保存".
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  // The folder the dialog opens in when FileName names none: the folder of the file chosen
  // last, or the current folder at first. Native path.
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(std::string dir) { initialDir_ = std::move(dir); }

  // Shows the dialog modally. True when the user confirmed a file (FileName then holds it,
  // InitialDir its folder); false when cancelled, with nothing changed.
  bool Execute();

  // The QFileDialog while Execute runs (its object name is this object's), else null.
  QFileDialog* Dialog() const { return dialog_; }

  // Test automation. The next Execute of any of these dialogs hands its dialog, prepared and
  // shown, to `answer` as soon as the dialog's event loop runs (no waiting on a timer), and
  // forgets it; `answer` must accept, reject or close the dialog. An empty function cancels an
  // answer not used yet.
  using TAnswer = std::function<void(QFileDialog& dialog)>;
  static void SetNextAnswer(TAnswer answer);
  static bool HasNextAnswer();

  // Qt's filter list ("description (pattern pattern);;...") for a filter of the form above.
  static QString QtFilter(const std::string& filter);

 protected:
  // Fires OnHelp when it is set.
  virtual void DoHelp();
  // True for the save dialog.
  virtual bool IsSaveDialog() const { return false; }

 private:
  void Prepare(QFileDialog& dialog);
  void AddHelpButton(QFileDialog& dialog);

  QWidget* owner_;
  std::string helpText_;
  THelpEvent onHelp_;
  bool showHelp_ = false;
  bool overwritePrompt_ = false;
  std::string filter_;
  std::string defaultExt_;
  std::string fileName_;
  std::string title_;
  std::string initialDir_;
  QFileDialog* dialog_ = nullptr;
};

// The same dialog in its save form: any name may be typed, and OverwritePrompt applies.
class TSaveDialogEx : public TOpenDialogEx {
  Q_OBJECT

 public:
  using TOpenDialogEx::TOpenDialogEx;

 protected:
  bool IsSaveDialog() const override { return true; }
};

}  // namespace folioscope
