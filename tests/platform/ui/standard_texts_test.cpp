// The toolkit's own windows (message boxes, file, folder, colour and font
// dialogs) read in Russian under the program's Application.
// Pictures of each go to LS_UI_SCREENSHOT_DIR when it names a folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/codepage.h"
#include "platform/ui/application.h"
#include "ui_test_app.h"

namespace {

std::string Cp1251(const QString& S) { return sys::Utf16ToCp1251(QString(S).remove('&').toStdU16String()); }

// The button and label texts of a toolkit window as it is made.
std::vector<std::string> Texts(QWidget& W) {
  std::vector<std::string> texts;
  for (QAbstractButton* b : W.findChildren<QAbstractButton*>()) texts.push_back(Cp1251(b->text()));
  for (QLabel* l : W.findChildren<QLabel*>()) texts.push_back(Cp1251(l->text()));
  return texts;
}

bool Has(const std::vector<std::string>& T, const std::string& Text) {
  for (const std::string& t : T)
    if (t == Text) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& T) {
  std::string s;
  for (const std::string& t : T) s += "[" + t + "]";
  return s;
}

// The windows the Interaction seam shows the person (message boxes with
// their standard buttons, the open, save, folder, colour and font dialogs)
// made under the program's Application: their own texts are Russian.
TEST(StandardTexts, ToolkitWindowsReadInRussian) {
  uitest::App();
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  QFileDialog open(nullptr, "t", QString(), "SF (*.sf)");
  open.setOption(QFileDialog::DontUseNativeDialog);
  open.setAcceptMode(QFileDialog::AcceptOpen);
  QFileDialog save(nullptr, "t", QString(), "SF (*.sf)");
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  QFileDialog folder(nullptr, "t");
  folder.setOption(QFileDialog::DontUseNativeDialog);
  folder.setFileMode(QFileDialog::Directory);
  QColorDialog colour;
  colour.setOption(QColorDialog::DontUseNativeDialog);
  QFontDialog font;
  font.setOption(QFontDialog::DontUseNativeDialog);
  struct Case {
    const char* Name;
    QWidget* Window;
    std::vector<std::string> Want;
  } cases[] = {
      {"message", &box, {"Да", "Нет", "Отмена"}},
      {"open", &open, {"Открыть", "Отмена"}},
      {"save", &save, {"Сохранить", "Отмена"}},
      {"folder", &folder, {"Выбрать", "Отмена"}},
      {"colour", &colour, {"Отмена"}},
      {"font", &font, {"Отмена"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto texts = Texts(*c.Window);
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      c.Window->adjustSize();
      c.Window->grab().save(QString::fromLocal8Bit(dir) + "/standard_" + c.Name + ".png");
    }
    for (const std::string& w : c.Want) EXPECT_TRUE(Has(texts, w)) << w << " in " << Joined(texts);
    EXPECT_FALSE(Has(texts, "Cancel")) << Joined(texts);
  }
}

}  // namespace
