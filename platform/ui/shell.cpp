/*
 * Hands a file to the desktop or, without a visible display, appends its name unconverted to one
 * process-wide list that callers read and clear.
 */
#include "platform/ui/shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "platform/sys/path.h"
#include "platform/ui/application.h"

namespace ui {

namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> r;
  return r;
}

}  // namespace

void ShellOpenFile(const std::string& FileName) {
  // The platform name is asked for only while the application runs; otherwise it stays empty,
  // which selects recording.
  const QString platform = ApplicationRunning() ? QGuiApplication::platformName() : QString();
  if (platform.isEmpty() || platform == "offscreen" || platform == "minimal") {
    Recorded().push_back(FileName);
    return;
  }
  const std::string path = sys::ToSystemPath(FileName);
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

const std::vector<std::string>& RecordedShellOpens() { return Recorded(); }

void ClearRecordedShellOpens() { Recorded().clear(); }

}  // namespace ui
