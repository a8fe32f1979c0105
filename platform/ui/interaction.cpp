/*
 * Routes modal questions to the installed Interaction or, when none is installed, to a built-in
 * default. That default shows Qt dialogs when a person can answer; otherwise it logs the question
 * in one process-wide list and takes the default button or a cancel. A ScriptedInteraction
 * installs itself on construction, answers from its own queue, keeps its own log and puts back its
 * predecessor on destruction. Script answers are queued in the order the code under test will ask,
 * since just the front of the queue is tried. Button order is shared knowledge here: the first
 * result listed for a button set is its default.
 */
#include "platform/ui/interaction.h"

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gdi/gdi.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ui {

// Program strings are Windows-1251 and Qt's are UTF-16, so dialog texts and chosen names are
// converted on their way in and out.
QString ToQ(std::string_view cp1251);
std::string FromQ(const QString& s);

namespace {

// Built on first use and shared by the default message box and the base class's dialogs.
// ScriptedInteraction does not write here; it has its own list.
std::vector<Question>& Recorded() {
  static std::vector<Question> q;
  return q;
}

// Relies on ButtonResults listing the default first and never being empty: YesNoDefaultNo gives
// {mrNo, mrYes}, so the answer is mrNo. The scripted message box falls back on it too.
int DefaultAnswer(MsgButtons b) { return ButtonResults(b).front(); }

// A person can answer only on a real display: on the off-screen one (tests,
// CI) a toolkit dialog would wait for ever, so questions are recorded then
// just as without an application. The program's own forms still run their
// modal loops there, since its code can end them.
[[nodiscard]] bool PersonCanBeAsked() {
  if (!ApplicationRunning()) return false;
  QString p = QGuiApplication::platformName();
  return p != "offscreen" && p != "minimal";
}

QString QtFilter(const std::string& filter) {
  // "desc|*.a;*.b|desc2|*.*" becomes "desc (*.a *.b);;desc2 (*.*)".
  QStringList parts;
  for (const auto& [desc, pattern] : SplitFilter(filter)) {
    QString pat = ToQ(pattern);
    // Qt separates the patterns inside the parentheses by spaces, and whole filters by ";;".
    pat.replace(';', ' ');
    parts << ToQ(desc) + " (" + pat + ")";
  }
  return parts.join(";;");
}

// With a running application the person is asked through the toolkit's
// dialogs; without one nobody can be asked: the question is recorded and the
// default button (or "cancelled") taken.
class Default : public Interaction {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) override {
    if (!PersonCanBeAsked()) {
      int a = DefaultAnswer(buttons);
      Recorded().push_back({"message", text, caption, a});
      return a;
    }
    QMessageBox box;
    box.setText(ToQ(text));
    box.setWindowTitle(ToQ(BoxCaption(caption)));
    switch (kind) {
      case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
      case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
      case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
      case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    struct B {
      QMessageBox::StandardButton qt;
      int result;
    };
    // Pairs Qt's button with the program's result. The order must agree with ButtonResults,
    // because the front entry becomes the default button below; if the two differed, a recorded
    // answer would no longer match what Enter gives on the screen.
    std::vector<B> bs;
    switch (buttons) {
      case MsgButtons::Ok: bs = {{QMessageBox::Ok, mrOk}}; break;
      case MsgButtons::OkCancel: bs = {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}}; break;
      case MsgButtons::YesNo: bs = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}}; break;
      case MsgButtons::YesNoCancel:
        bs = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
        break;
      case MsgButtons::OkNo: bs = {{QMessageBox::Ok, mrOk}, {QMessageBox::No, mrNo}}; break;
      case MsgButtons::YesNoDefaultNo: bs = {{QMessageBox::No, mrNo}, {QMessageBox::Yes, mrYes}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : bs) all |= b.qt;
    box.setStandardButtons(all);
    box.setDefaultButton(bs.front().qt);
    // Closing a box without a Cancel button is its refusing button, so that
    // the answer is always one the box offers.
    const bool hasCancel = buttons == MsgButtons::OkCancel || buttons == MsgButtons::YesNoCancel;
    // The refusing button: "Нет" where the box has one, else its last.
    B refuse = bs.back();
    // Needed where the refusing button is not last: for YesNoDefaultNo the last entry is Yes, and
    // without this loop closing the box would count as consent.
    for (const B& b : bs)
      if (b.result == mrNo) refuse = b;
    // With a Cancel button Qt finds the escape button itself, and a lone Ok serves as its own; the
    // other sets must name one.
    if (!hasCancel && bs.size() > 1) box.setEscapeButton(refuse.qt);
    int r = box.exec();
    // exec gives Qt's button value, which is not numbered like the modal results, so it is
    // translated through the same table.
    for (const B& b : bs)
      if (r == b.qt) return b.result;
    return hasCancel ? mrCancel : refuse.result;
  }
};

Default g_default;
// Not owned: whoever installs an Interaction keeps it alive until it is replaced. Null stands for
// g_default.
Interaction* g_installed = nullptr;

// Logs a dialog nobody could answer, always as cancelled; the caller then returns false and leaves
// its request or value untouched.
void RecordDialog(const char* what, const std::string& text) { Recorded().push_back({what, text, std::string(), mrCancel}); }

// A folder of the program (Windows-1251, either separator) as the toolkit
// takes it.
QString SystemFolder(const std::string& folder) {
  // An empty folder stays an empty QString, which leaves the starting place to the toolkit.
  return folder.empty() ? QString() : QString::fromStdString(sys::ToSystemPath(folder));
}

}  // namespace

std::string ProgramTitle() {
  return QCoreApplication::instance() != nullptr ? FromQ(QApplication::applicationDisplayName()) : std::string();
}

std::string BoxCaption(const std::string& caption) {
  if (caption.empty()) return ProgramTitle();
  // The captions the Windows toolkit's message dialog gave by the kind of
  // box, and their kin.
  static const std::pair<const char*, const char*> kEnglish[] = {
      {"error", "Ошибка"},          {"warning", "Предупреждение"}, {"information", "Информация"},
      {"info", "Информация"},       {"confirm", "Подтверждение"},  {"confirmation", "Подтверждение"},
      {"question", "Вопрос"},       {"attention", "Внимание"},     {"message", "Сообщение"}};
  const size_t b = caption.find_first_not_of(" \t"), e = caption.find_last_not_of(" \t");
  // The caption is trimmed and lowered for the comparison alone: " Error " becomes "error" and is
  // shown as "Ошибка". A caption of blanks gives an empty word, matches nothing and is returned as
  // it came, not replaced by the program's title.
  const std::string word = b == std::string::npos ? std::string() : sys::LowerAscii(caption.substr(b, e - b + 1));
  for (const auto& [english, russian] : kEnglish)
    if (word == english) return russian;
  return caption;
}

std::string DialogTitle(const std::string& what, const std::string& title) {
  if (!title.empty()) return title;
  static const std::pair<const char*, const char*> kTitles[] = {
      {"open", "Открыть"}, {"save", "Сохранить как"}, {"folder", "Выбор папки"}, {"color", "Цвет"}, {"font", "Шрифт"}};
  for (const auto& [w, t] : kTitles)
    if (what == w) return t;
  // Reached with an empty title and an unlisted kind, so the result is empty.
  return title;
}

std::vector<int> ButtonResults(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return {mrOk};
    case MsgButtons::OkCancel: return {mrOk, mrCancel};
    case MsgButtons::YesNo: return {mrYes, mrNo};
    case MsgButtons::YesNoCancel: return {mrYes, mrNo, mrCancel};
    case MsgButtons::OkNo: return {mrOk, mrNo};
    case MsgButtons::YesNoDefaultNo: return {mrNo, mrYes};
  }
  // Reached just for a value outside the enumeration; it keeps the list non-empty for callers that
  // take its front.
  return {mrOk};
}

// --- The defaults of the seam ---------------------------------------------------

int Interaction::ShowModal(Form& form) {
  if (!ApplicationRunning()) {
    Recorded().push_back({"modal", form.Caption(), form.Caption(), mrCancel});
    return mrCancel;
  }
  return form.RunModal();
}

bool Interaction::OpenFile(FileRequest& r) {
  if (!PersonCanBeAsked()) {
    RecordDialog("open", r.title);
    return false;
  }
  QFileDialog dlg(nullptr, ToQ(DialogTitle("open", r.title)), SystemFolder(r.initialDir), QtFilter(r.filter));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList filters = dlg.nameFilters();
  // The request counts filters from 1 and Qt's list from 0. An index out of range, such as 3 with
  // two filters, leaves the dialog's own first selection.
  if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dlg.selectNameFilter(filters[r.filterIndex - 1]);
  if (!r.fileName.empty()) dlg.selectFile(ToQ(r.fileName));
  if (dlg.exec() != QDialog::Accepted) return false;
  // The request is first written here, after acceptance, so a cancelled dialog leaves it as the
  // caller filled it.
  r.files.clear();
  for (const QString& f : dlg.selectedFiles()) r.files.push_back(FromQ(f));
  if (r.files.empty()) return false;
  r.fileName = r.files.front();
  // Back to counting from 1: the second filter is found at 1 and returned as 2. A name not in the
  // list gives -1 and so 0.
  r.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

bool Interaction::SaveFile(FileRequest& r) {
  if (!PersonCanBeAsked()) {
    RecordDialog("save", r.title);
    return false;
  }
  QFileDialog dlg(nullptr, ToQ(DialogTitle("save", r.title)), SystemFolder(r.initialDir), QtFilter(r.filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList filters = dlg.nameFilters();
  if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dlg.selectNameFilter(filters[r.filterIndex - 1]);
  if (!r.fileName.empty()) dlg.selectFile(ToQ(r.fileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  r.fileName = ApplyDefaultExt(FromQ(dlg.selectedFiles().front()), r.defaultExt);
  r.files = {r.fileName};
  r.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

bool Interaction::SelectFolder(const std::string& caption, std::string& folder) {
  if (!PersonCanBeAsked()) {
    RecordDialog("folder", caption);
    return false;
  }
  // The folder passed in is where the picker starts, and is overwritten only when one is chosen.
  QString d = QFileDialog::getExistingDirectory(nullptr, ToQ(DialogTitle("folder", caption)), SystemFolder(folder));
  if (d.isEmpty()) return false;
  folder = FromQ(d);
  return true;
}

bool Interaction::ChooseColor(gdi::Color& color) {
  if (!PersonCanBeAsked()) {
    RecordDialog("color", std::string());
    return false;
  }
  QColor c = QColorDialog::getColor(QColor(gdi::GetRValue(color), gdi::GetGValue(color), gdi::GetBValue(color)),
                                    nullptr, ToQ(DialogTitle("color", std::string())));
  // Qt reports a cancelled colour dialog by an invalid colour.
  if (!c.isValid()) return false;
  color = gdi::RGB(c.red(), c.green(), c.blue());
  return true;
}

bool Interaction::ChooseFont(gdi::Font& font) {
  if (!PersonCanBeAsked()) {
    RecordDialog("font", font.name);
    return false;
  }
  QFont in(ToQ(gdi::MapFontFace(font.name)));
  // Qt takes only positive pixel sizes, while the program's height may be negative: -13 becomes
  // 13, and 0 becomes 1.
  in.setPixelSize(std::max(1, std::abs(font.height)));
  in.setBold(font.weight >= 600);
  in.setItalic(font.italic);
  bool ok = false;
  QFont out = QFontDialog::getFont(&ok, in, nullptr, ToQ(DialogTitle("font", std::string())));
  if (!ok) return false;
  font.name = FromQ(out.family());
  // Stored negative, which in GDI means the height of the characters rather than of the whole
  // cell.
  if (out.pixelSize() > 0) font.height = -out.pixelSize();
  // Weight passes through the dialog as bold or not, so accepting it unchanged turns 600 into 700
  // and 500 into 400.
  font.weight = out.bold() ? 700 : 400;
  font.italic = out.italic();
  font.underline = out.underline();
  font.strikeout = out.strikeOut();
  return true;
}

Interaction& CurrentInteraction() { return g_installed ? *g_installed : g_default; }

Interaction* SetInteraction(Interaction* i) {
  Interaction* old = g_installed;
  g_installed = i;
  return old;
}

const std::vector<Question>& RecordedQuestions() { return Recorded(); }
void ClearRecordedQuestions() { Recorded().clear(); }

int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) {
  return CurrentInteraction().MessageBox(text, caption, kind, buttons);
}

// --- Scripted ----------------------------------------------------------------------

ScriptedInteraction::ScriptedInteraction() : previous_(SetInteraction(this)) {}
ScriptedInteraction::~ScriptedInteraction() {
  // Restores the predecessor only while this object is still the one in force, so an Interaction
  // installed later is not displaced. Nested scripts should end in reverse order of their
  // creation, since previous_ is a plain pointer.
  if (g_installed == this) SetInteraction(previous_);
}

void ScriptedInteraction::AnswerMessage(int r) {
  Answer a;
  a.what = "message";
  a.result = r;
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerModal(int r, std::function<void(Form&)> fill) {
  Answer a;
  a.what = "modal";
  a.result = r;
  a.fill = std::move(fill);
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerOpen(std::vector<std::string> files, int filterIndex) {
  Answer a;
  a.what = "open";
  a.files = std::move(files);
  a.filterIndex = filterIndex;
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerSave(std::string file, int filterIndex) {
  Answer a;
  a.what = "save";
  a.files = {std::move(file)};
  a.filterIndex = filterIndex;
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerFolder(std::string folder) {
  Answer a;
  a.what = "folder";
  a.files = {std::move(folder)};
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerColor(gdi::Color c) {
  Answer a;
  a.what = "color";
  a.color = c;
  queue_.push_back(std::move(a));
}
void ScriptedInteraction::AnswerFont(const gdi::Font& f) {
  Answer a;
  a.what = "font";
  a.font = f;
  queue_.push_back(std::move(a));
}
// The tag must be spelled as the question methods pass it to Take; one that matches no question
// stays at the front and holds up every answer behind it.
void ScriptedInteraction::CancelNext(std::string what) {
  Answer a;
  a.what = std::move(what);
  a.cancel = true;
  a.result = mrCancel;
  queue_.push_back(std::move(a));
}

// Looks at the front alone and leaves it there on a mismatch: with "open" queued, a save dialog
// gets nothing and "open" still waits for its own question. The caller's Answer then keeps its
// defaults, notably cancel == false.
bool ScriptedInteraction::Take(const std::string& what, Answer& a) {
  if (queue_.empty() || queue_.front().what != what) return false;
  a = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

// The reference is into a vector and holds only until the next question is recorded.
ScriptedInteraction::Asked& ScriptedInteraction::Record(const std::string& what, const std::string& text,
                                                        const std::string& caption) {
  Asked q;
  q.what = what;
  q.text = text;
  q.caption = caption;
  asked_.push_back(std::move(q));
  return asked_.back();
}

int ScriptedInteraction::MessageBox(const std::string& text, const std::string& caption, MsgKind kind,
                                    MsgButtons buttons) {
  Asked& q = Record("message", text, caption);
  q.shownCaption = BoxCaption(caption);
  q.kind = kind;
  q.buttons = buttons;
  Answer a;
  if (Take("message", a)) {
    q.answer = a.result;
    const std::vector<int> offered = ButtonResults(buttons);
    // The scripted result is returned even when the box lacks that button: mrNo for OkCancel,
    // which offers {mrOk, mrCancel}, only sets this to false.
    q.offered = std::find(offered.begin(), offered.end(), a.result) != offered.end();
  } else {
    q.unanswered = true;
    q.answer = DefaultAnswer(buttons);
  }
  return q.answer;
}

int ScriptedInteraction::ShowModal(Form& form) {
  // An index instead of Record's reference, because fill may ask more questions and make the
  // vector reallocate.
  size_t idx = asked_.size();
  Record("modal", form.Caption(), form.Caption());
  Answer a;
  if (!Take("modal", a)) {
    asked_[idx].unanswered = true;
    asked_[idx].answer = mrCancel;
    return mrCancel;
  }
  if (a.fill) a.fill(form);  // may ask further questions
  // Set after fill, so the scripted result replaces any the callback left on the form. The form's
  // modal loop is not run.
  form.SetModalResult(a.result);
  asked_[idx].answer = a.result;
  return a.result;
}

bool ScriptedInteraction::OpenFile(FileRequest& r) {
  Asked& q = Record("open", r.title, r.filter);
  q.initialDir = r.initialDir;
  Answer a;
  if (!Take("open", a) || a.cancel) {
    // Tells a scripted cancel from a missing answer: CancelNext sets cancel, while a failed Take
    // leaves it false and the question counts as unanswered.
    q.unanswered = !a.cancel;
    q.answer = mrCancel;
    return false;
  }
  q.answer = mrOk;
  // Without multi-select just the first scripted file is passed on, as a person could pick only
  // one; the min keeps the range valid for an empty list.
  r.files = r.multiSelect ? a.files : std::vector<std::string>(a.files.begin(), a.files.begin() + std::min<size_t>(1, a.files.size()));
  if (r.files.empty()) return false;
  r.fileName = r.files.front();
  r.filterIndex = a.filterIndex;
  return true;
}

bool ScriptedInteraction::SaveFile(FileRequest& r) {
  Asked& q = Record("save", r.title, r.filter);
  q.initialDir = r.initialDir;
  Answer a;
  if (!Take("save", a) || a.cancel || a.files.empty()) {
    q.unanswered = !a.cancel;
    q.answer = mrCancel;
    return false;
  }
  q.answer = mrOk;
  // Applies the same extension rule as the toolkit's dialog, so a script may give a bare name as a
  // person would type it.
  r.fileName = ApplyDefaultExt(a.files.front(), r.defaultExt);
  r.files = {r.fileName};
  r.filterIndex = a.filterIndex;
  return true;
}

bool ScriptedInteraction::SelectFolder(const std::string& caption, std::string& folder) {
  Asked& q = Record("folder", caption, std::string());
  // Noted before the answer overwrites folder, which is both the starting place and the result.
  q.initialDir = folder;
  Answer a;
  if (!Take("folder", a) || a.cancel || a.files.empty()) {
    q.unanswered = !a.cancel;
    q.answer = mrCancel;
    return false;
  }
  q.answer = mrOk;
  folder = a.files.front();
  return true;
}

bool ScriptedInteraction::ChooseColor(gdi::Color& color) {
  Asked& q = Record("color", std::string(), std::string());
  Answer a;
  if (!Take("color", a) || a.cancel) {
    q.unanswered = !a.cancel;
    q.answer = mrCancel;
    return false;
  }
  q.answer = mrOk;
  color = a.color;
  return true;
}

bool ScriptedInteraction::ChooseFont(gdi::Font& font) {
  Asked& q = Record("font", font.name, std::string());
  Answer a;
  if (!Take("font", a) || a.cancel) {
    q.unanswered = !a.cancel;
    q.answer = mrCancel;
    return false;
  }
  q.answer = mrOk;
  // Replaces the whole font, whereas the toolkit's path writes single fields, so a scripted font
  // needs each field the caller will read.
  font = a.font;
  return true;
}

}  // namespace ui
