// Progress and timing: the one shared, modeless progress window with the
// procedures that drive it, the progress interface handed to operations that
// must not know the window, its implementation over the window, and a
// stopwatch.
//
// The window is a real window of the platform's toolkit. Without a running
// application (batch code, tests of the kernel) the procedures do nothing,
// so code that reports progress runs anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "landscribe/kernel/IntfBase.h"
#include "platform/ui/controls.h"

// The progress window: a bar painted straight into PaintBox1, framed by
// Panel1 (whose size is the bar's scale), and a status line.
class TProgressForm : public ui::Form {
 public:
  TProgressForm();
  ~TProgressForm() override;

  ui::Panel* Panel1 = nullptr;
  ui::PaintBox* PaintBox1 = nullptr;
  ui::StatusBar* StatusBar1 = nullptr;
};

// The single window, made at its first use while an application runs; null
// without one.
TProgressForm* ProgressForm();
// Frees the window (at exit, before the application goes).
void FreeProgressForm();

void ShowProgress();
void HideProgress();
void SetProgressCaption(std::string_view Text);
void SetProgressStatus(std::string_view Text);
// Processes pending window messages, then paints the bar from the left up
// to Round(Pct / 100 * width of Panel1) in lime green. The rest is not
// repainted: a falling percentage leaves the longer bar until the bar is
// cleared.
void SetProgressPos(int32_t Pct);
// The whole bar in the window colour, and an empty status line.
void ClearProgressBar();
// Text over the bar, centred, transparent background.
void SetProgressBarText(std::string_view Text);
// ClearProgressBar, an empty caption and an empty status line.
void ResetProgress();

// {F6FB9562-4C00-4B03-8B29-EB85370AE77D}
extern const TGUID IID_IProgress;

class IProgress : public IInterface {
 public:
  virtual int32_t GetMin() = 0;
  virtual void SetMin(const int32_t Value) = 0;
  virtual int32_t GetMax() = 0;
  virtual void SetMax(const int32_t Value) = 0;
  virtual int32_t GetPosition() = 0;
  virtual void SetPosition(const int32_t Value) = 0;
  virtual void StepIt(const bool Force) = 0;
  virtual void SetFlagStop(const bool Value) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetFlagStop() = 0;

 protected:
  ~IProgress() = default;
};

// IProgress over the shared window: bounds fixed at 0 and 100 (the window
// shows percentages); positions are painted as percentages; the stop flag is
// kept for the caller to poll. Reference counted: a new object has count 0
// and is freed when its count falls back to 0 through Release.
class TProgress : public IProgress {
 public:
  TProgress() = default;
  virtual ~TProgress() = default;
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  int32_t QueryInterface(const TGUID& IID, void** Obj) override;
  int32_t AddRef() override;
  int32_t Release() override;

  int32_t GetMin() override { return 0; }
  void SetMin(const int32_t) override {}
  int32_t GetMax() override { return 100; }
  void SetMax(const int32_t) override {}
  int32_t GetPosition() override { return fPos; }
  void SetPosition(const int32_t Value) override;
  void StepIt(const bool) override {}
  void SetFlagStop(const bool Value) override { fFlag = Value; }
  [[nodiscard, gnu::warn_unused_result]] bool GetFlagStop() override { return fFlag; }

  int32_t Min() { return GetMin(); }
  int32_t Max() { return GetMax(); }
  int32_t Position() { return GetPosition(); }
  [[nodiscard]] bool FlagStop() { return GetFlagStop(); }

 private:
  int32_t fRefCount = 0;
  int32_t fPos = 0;
  bool fFlag = false;
};

// A stopwatch in milliseconds over the high-resolution counter, or the
// millisecond tick count where the counter is missing or coarser than 1 ms.
class TPerfomanceTimer {
 public:
  TPerfomanceTimer();
  // With a given counter frequency (0 or less: the query failed).
  explicit TPerfomanceTimer(int64_t TicksPerSecond);

  double GetMillisecondsFloat() const;
  double Start();
  double GetTimeFromStart() const;
  // Start, then processes window messages until Zad ms have passed.
  void Delay(double Zad);
  [[nodiscard]] bool UsesTickCount() const { return FUseTicks; }

 private:
  int64_t FTicksPerSecond = 0;
  bool FUseTicks = true;
  double FStartTime = 0;
};
