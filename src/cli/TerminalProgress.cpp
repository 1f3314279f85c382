#include "cli/TerminalProgress.h"

#include <algorithm>
#include <atomic>
#include <csignal>

#include "cli/CliOutput.h"

namespace folioscope::cli {
namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<int> interruptCount{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the count is set from a signal handler");

constexpr int kInterruptsBeforeDefault = 2;

extern "C" void OnInterrupt(int) {
  interruptRequested.store(true);
  // After the second press the next one ends the process the ordinary way.
  if (interruptCount.fetch_add(1) + 1 >= kInterruptsBeforeDefault) std::signal(SIGINT, SIG_DFL);
}

constexpr int kBarWidth = 30;
// Redrawing more often than this only costs time; the terminal cannot show it anyway.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

bool TakeInterrupt() { return interruptRequested.exchange(false); }

int InterruptCount() { return interruptCount.load(); }

TTerminalProgress::TTerminalProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

void TTerminalProgress::SetCaption(const std::string& text) {
  caption_ = ToTerminalText(text);
  Draw(true);
}

void TTerminalProgress::ShowSearching() {
  searching_ = true;
  Draw(true);
}

void TTerminalProgress::ShowAnalysing() {
  searching_ = false;
  Draw(true);
}

void TTerminalProgress::SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                                    const std::string& /*label*/) {
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = position;
  ++filesAnalysed_;  // the run reports once per file
  // The first file shows the bar at once, the last one completes it; others as time allows.
  Draw(filesAnalysed_ == 1 || position >= maximum);
}

void TTerminalProgress::SetListProgress(int64_t done, int64_t listed, bool listEnded) {
  const auto clamp = [](int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
  };
  minimum_ = 0;
  maximum_ = clamp(listed);
  position_ = clamp(done);
  listGoesOn_ = !listEnded;
  ++filesAnalysed_;
  Draw(filesAnalysed_ == 1 || (listEnded && done >= listed));
}

void TTerminalProgress::ProcessEvents() {
  if (searching_) ++foldersSearched_;  // the search lets events run once per folder
  Draw(false);
}

bool TTerminalProgress::EscapePressed() { return TakeInterrupt(); }

void TTerminalProgress::Finish() {
  if (drawn_) WriteText("\n", out_);
  drawn_ = false;
}

std::string TTerminalProgress::BarText() const {
  if (searching_) {
    static constexpr char kSpinner[] = {'|', '/', '-', '\\'};
    return std::string(1, kSpinner[foldersSearched_ % 4]) + " " +
           std::to_string(foldersSearched_) + " フォルダ";
  }
  if (filesAnalysed_ == 0) return "";  // no bar before the first file is done
  const int64_t range = static_cast<int64_t>(maximum_) - minimum_;
  int64_t filled = 0;
  if (range > 0) filled = (static_cast<int64_t>(position_) - minimum_) * kBarWidth / range;
  if (filled < 0) filled = 0;
  if (filled > kBarWidth) filled = kBarWidth;
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  bar += "] " + std::to_string(position_) + "/" + std::to_string(maximum_) +
         (listGoesOn_ ? "+  " : "  ");
  bar += std::to_string(filesAnalysed_) + " ファイル";
  return bar;
}

void TTerminalProgress::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  drawn_ = true;
  // Carriage return and erase-to-end-of-line redraw the one line in place.
  WriteText("\r" + caption_ + " " + BarText() + "\x1b[K", out_);
}

}  // namespace folioscope::cli
