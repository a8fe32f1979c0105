// Forms and controls with the names and behaviour of the Windows toolkit the
// program was written for (VCL): a control is made with its parent, which
// owns it (deleting the parent deletes the children; a child deleted first
// leaves its parent), and is placed by SetBounds or by Align. Events are
// std::function members called on the GUI thread. Texts are Windows-1251.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/application.h"

namespace gdi {
class Bitmap;
class Canvas;
}  // namespace gdi

namespace ui {

using Notify = std::function<void()>;
using KeyEvent = std::function<void(uint16_t& key, Shift shift)>;
using MouseEvent = std::function<void(MouseButton button, Shift shift, int x, int y)>;
using MouseMoveEvent = std::function<void(Shift shift, int x, int y)>;
// Wheel delta in 120ths of a notch, positive away from the user.
using MouseWheelEvent = std::function<void(Shift shift, int delta, int x, int y, bool& handled)>;

enum class Align { None, Top, Bottom, Left, Right, Client };

class WinControl;
class Form;

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  WinControl* Parent() const { return parent_; }
  Form* ParentForm() const;

  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }

  Align GetAlign() const { return align_; }
  void SetAlign(Align a);

  [[nodiscard, gnu::warn_unused_result]] virtual bool Visible() const;
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  [[nodiscard]] bool Enabled() const;
  void SetEnabled(bool e);

  // Caption or text, depending on the control.
  virtual std::string Caption() const;
  virtual void SetCaption(std::string_view text);
  void SetHint(std::string_view hint);
  std::string Hint() const;
  // A cursor number (application.h) shown over the control.
  void SetCursor(int cursor);
  int Cursor() const { return cursor_; }
  // Colour of the control's face (a colour swatch shows it).
  void SetColor(gdi::Color c);
  gdi::Color Color() const { return color_; }
  void SetFocus();
  // A point of the control's client area in screen coordinates.
  void ClientToScreen(int& X, int& Y) const;

  void Repaint();
  void Invalidate();

  int Tag = 0;

  // The toolkit's widget (for this layer's own use).
  void* Native() const { return widget_; }

 protected:
  explicit Control(WinControl* parent);
  // Takes the widget made by the derived class.
  void Attach(void* widget);
  // After SetBounds, for controls with parts of their own outside the widget.
  virtual void BoundsChanged() {}
  WinControl* parent_ = nullptr;
  void* widget_ = nullptr;
  Align align_ = Align::None;
  int cursor_ = crDefault;
  gdi::Color color_ = gdi::clBtnFace;

  friend class WinControl;
};

// A control that holds others and lays out the aligned ones.
class WinControl : public Control {
 public:
  ~WinControl() override;
  int ControlCount() const { return int(children_.size()); }
  Control* Controls(int i) const { return i >= 0 && i < ControlCount() ? children_[size_t(i)] : nullptr; }
  // Places the aligned children (top, bottom, left, right, then client).
  void Realign();

 protected:
  explicit WinControl(WinControl* parent) : Control(parent) {}
  void DeleteChildren();
  // The widget the children are placed in (the window's client area).
  void* Container() const { return container_ ? container_ : widget_; }
  void* container_ = nullptr;
  std::vector<Control*> children_;
  friend class Control;
};

enum class WindowState { Normal, Minimized, Maximized };
enum class CloseAction { None, Hide, Free, Minimize };

// A top-level window. Hidden until shown; ShowModal runs it as a modal
// dialog through the Interaction seam (a scripted Interaction answers
// instead). OnCreate runs once, at the first Show or ShowModal, or when the
// program calls Create().
class Form : public WinControl {
 public:
  Form();
  ~Form() override;

  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  [[nodiscard, gnu::warn_unused_result]] bool Visible() const override;
  void SetVisible(bool v) override;
  void SetClientSize(int width, int height);
  void Center();  // in the middle of the screen

  WindowState State() const;
  void SetState(WindowState s);
  // The window stays above the program's other windows (fsStayOnTop).
  void SetStayOnTop(bool on);
  [[nodiscard]] bool StayOnTop() const;
  // The window a shown form stays above: the main form, for every other
  // form of a running Application (a Windows program's forms are owned by
  // its main window, so a tool window never drops behind the map it works
  // on). Null for the main form and without an Application.
  Form* Owner() const;
  // A window of its own: never owned by the main form, so that it may go
  // behind the map and is minimised and restored alone (a window manager
  // minimises a window together with the one it is owned by). Set before
  // the window is first shown.
  void SetStandalone(bool on);
  [[nodiscard]] bool Standalone() const { return standalone_; }
  // The window's outer size, its frame and title bar included: as the
  // window manager framed it once it was shown, before that the client
  // size with the frame the style draws.
  int FrameWidth() const;
  int FrameHeight() const;
  // Moves the window so that the top-left corner of its frame is at
  // (Left, Top) on the screen.
  void MoveFrame(int Left, int Top);
  bool KeyPreview = false;

  void Create();
  // Asks OnCloseQuery, then runs OnClose, then hides (CloseAction::Hide,
  // the default) or does nothing (None). Closing the main form ends Run.
  void Close();
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // A non-zero result ends a modal loop (as a button with a ModalResult
  // does when clicked).
  void SetModalResult(int r);
  // Runs the modal loop itself (what the seam's default does with a
  // running Application).
  int RunModal();
  [[nodiscard]] bool Modal() const { return inModal_; }
  // Shows the window above the others, restored when it was minimised.
  void BringToFront();

  // Renders the window and its controls into a bitmap of its size (also
  // hidden and without a display), for screenshot checks.
  [[nodiscard]] bool RenderTo(gdi::Bitmap& bmp);

  Notify OnCreate, OnDestroy, OnResize, OnShow, OnHide, OnActivate;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(CloseAction& action)> OnClose;
  KeyEvent OnKeyDown, OnKeyUp;
  std::function<void(char& key)> OnKeyPress;

  // Called by the window (for this layer's own use).
  [[nodiscard]] bool HandleCloseRequest();
  void HandleResize();
  // previewed: the form's key handler has had this key already (KeyPreview),
  // so only the dialog keys and OnKeyPress remain.
  [[nodiscard]] bool HandleKey(bool down, uint16_t& key, Shift shift, char ch, bool previewed = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int modalResult_ = 0;
  bool inModal_ = false;
  bool created_ = false;
  bool standalone_ = false;
  Form* owner_ = nullptr;
  void TakeOwner();
};

class Panel : public WinControl {
 public:
  explicit Panel(WinControl* parent);
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  enum class Bevel { None, Lowered, Raised };
  void SetBevelOuter(Bevel b);
  Notify OnClick;
  Notify OnDblClick;

 private:
  std::string caption_;
};

class Label : public Control {
 public:
  explicit Label(WinControl* parent, std::string_view caption = {});
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  void SetFontColor(gdi::Color c);
};

// A button that can stay pressed. Buttons of one parent with the same
// non-zero GroupIndex form a group in which at most one is down; clicking
// the down button raises it only when AllowAllUp. With GroupIndex 0 the
// button never stays down. Setting Down from code fires no click.
class SpeedButton : public Control {
 public:
  explicit SpeedButton(WinControl* parent);
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  void SetGlyph(const gdi::Bitmap& glyph);
  void SetFlat(bool flat);

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  [[nodiscard]] bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool a);  // for the whole group
  [[nodiscard]] bool Down() const { return down_; }
  void SetDown(bool d);
  // What a click of the person does (also from code): changes Down as the
  // group allows, then fires OnClick.
  void Click();
  Notify OnClick;
  // Any mouse button released over the button (after the click of a left
  // release).
  MouseEvent OnMouseUp;

 private:
  std::vector<SpeedButton*> Group() const;
  void Sync();
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  std::string caption_;
};

// A button on a ToolBar (made at run time), with the grouping of a
// SpeedButton.
class ToolBar;
class ToolButton : public SpeedButton {
 public:
  explicit ToolButton(ToolBar* bar);
};

class ToolBar : public WinControl {
 public:
  explicit ToolBar(WinControl* parent);
  int ButtonCount() const;
  ToolButton* Buttons(int i) const;
  // Moves a button of this bar to position i among the buttons (0 first).
  void SetButtonIndex(ToolButton* b, int i);
  void Relayout();
};

// A push button; a non-zero ModalResult is handed to its form when clicked.
class Button : public Control {
 public:
  explicit Button(WinControl* parent, std::string_view caption = {});
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  int ModalResult = 0;
  bool Default = false;  // Enter clicks it
  bool Cancel = false;   // Esc clicks it
  void Click();
  Notify OnClick;
};
// A button with a picture.
class BitBtn : public Button {
 public:
  explicit BitBtn(WinControl* parent, std::string_view caption = {}) : Button(parent, caption) {}
  void SetGlyph(const gdi::Bitmap& glyph);
};

class CheckBox : public Control {
 public:
  explicit CheckBox(WinControl* parent, std::string_view caption = {});
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  [[nodiscard]] bool Checked() const;
  void SetChecked(bool c);  // fires OnClick when it changes, as the toolkit does
  Notify OnClick;
};

class RadioGroup : public Control {
 public:
  explicit RadioGroup(WinControl* parent, std::string_view caption = {});
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  void SetItems(const std::vector<std::string>& items);
  void AddItem(std::string_view item);
  void ClearItems();
  int Count() const { return int(items_.size()); }
  std::string Item(int i) const;
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i);  // -1: none
  int Columns() const { return columns_; }
  void SetColumns(int c);
  Notify OnClick;

 private:
  void Rebuild();
  std::vector<std::string> items_;
  int index_ = -1;
  int columns_ = 1;
};

class Edit : public Control {
 public:
  explicit Edit(WinControl* parent);
  std::string Text() const;
  void SetText(std::string_view text);
  std::string Caption() const override { return Text(); }
  void SetCaption(std::string_view text) override { SetText(text); }
  void SetReadOnly(bool r);
  void SetMaxLength(int n);
  Notify OnChange;
  KeyEvent OnKeyDown;
};

// An edit with a label above it (EditLabel.Caption).
class LabeledEdit : public Edit {
 public:
  explicit LabeledEdit(WinControl* parent, std::string_view label = {});
  ~LabeledEdit() override;
  std::string LabelCaption() const;
  void SetLabelCaption(std::string_view text);
  // The label is shown and hidden with the edit.
  void SetVisible(bool v) override;

 protected:
  void BoundsChanged() override;  // the label stays just above the edit

 private:
  Label* label_;
};

class ComboBox : public Control {
 public:
  // Editable (csDropDown) or a fixed list (csDropDownList).
  explicit ComboBox(WinControl* parent, bool editable = true);
  void SetItems(const std::vector<std::string>& items);
  void AddItem(std::string_view item);
  void Clear();
  int Count() const;
  std::string Item(int i) const;
  int ItemIndex() const;
  void SetItemIndex(int i);
  std::string Text() const;
  void SetText(std::string_view text);
  // Switches between the editable box and the fixed list; items stay.
  [[nodiscard]] bool Editable() const;
  void SetEditable(bool editable);
  // The person typed (OnChange) or chose an item (OnSelect; OnChange when
  // OnSelect is not set). Changes made by the program fire neither.
  Notify OnChange;
  Notify OnSelect;

 private:
  void ConnectTyping();
};

class ListBox : public Control {
 public:
  explicit ListBox(WinControl* parent);
  void SetItems(const std::vector<std::string>& items);
  void AddItem(std::string_view item);
  void Delete(int i);
  void Clear();
  int Count() const;
  std::string Item(int i) const;
  void SetItem(int i, std::string_view text);
  int ItemIndex() const;
  void SetItemIndex(int i);
  void SetMultiSelect(bool m);
  [[nodiscard]] bool Selected(int i) const;
  void SetSelected(int i, bool s);
  // The type of the items: a Windows face name (shown in the family that
  // stands in for it) at a size in points.
  void SetFont(std::string_view name, int pointSize);
  Notify OnClick, OnDblClick;
};

class CheckListBox : public ListBox {
 public:
  explicit CheckListBox(WinControl* parent);
  [[nodiscard]] bool Checked(int i) const;
  void SetChecked(int i, bool c);
  std::function<void(int index)> OnClickCheck;
};

// A report-style list view. Its rows are items (Add) or, for long lists,
// rows the owner keeps itself and hands out cell by cell (SetRowSource): the
// view asks only for the rows on screen, so a million rows cost no more
// than their owner's storage.
class ListView;
class ListViewModel;
class ListItem {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(std::string_view c);
  const std::vector<std::string>& SubItems() const { return sub_; }
  std::string SubItem(int i) const { return i >= 0 && i < int(sub_.size()) ? sub_[size_t(i)] : std::string(); }
  void SetSubItem(int i, std::string_view text);  // grows the list as needed
  void AddSubItem(std::string_view text) { SetSubItem(int(sub_.size()), text); }
  [[nodiscard]] bool Checked() const { return checked_; }
  void SetChecked(bool c);
  [[nodiscard]] bool Selected() const;
  void SetSelected(bool s);
  int Index() const;
  int64_t Data = 0;

 private:
  friend class ListView;
  ListView* owner_ = nullptr;
  int index_ = -1;
  std::string caption_;
  std::vector<std::string> sub_;
  bool checked_ = false;
};

class ListView : public Control {
 public:
  explicit ListView(WinControl* parent);
  ~ListView() override;
  void AddColumn(std::string_view caption, int width);
  int ColumnCount() const;
  void SetCheckBoxes(bool on);
  void SetMultiSelect(bool on);

  // Rows kept by the owner: cellText(row, column) gives the text of a cell
  // (column 0 the caption); count rows. Items are dropped. A null cellText
  // goes back to items. RowsChanged tells the list the rows were changed,
  // added or removed (the choice is cleared).
  void SetRowSource(std::function<std::string(int row, int column)> cellText, int count);
  void RowsChanged(int count);
  [[nodiscard]] bool HasRowSource() const { return bool(rowSource_); }

  ListItem* Add();  // null with a row source
  void Delete(int i);
  void Clear();
  int Count() const { return rowSource_ ? rowCount_ : int(items_.size()); }
  ListItem* Item(int i) const { return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].get() : nullptr; }
  ListItem* Selected() const;  // the first selected item
  int SelCount() const;
  // The first selected row, -1 for none; choosing a row (-1: none).
  int ItemIndex() const;
  void SetItemIndex(int i);
  void MakeVisible(int i);
  std::string CellText(int row, int column) const;
  // Sorts with OnCompare (as CustomSort with lParam Data does) and shows
  // the new order; without OnCompare, by caption. Items only.
  void CustomSort(int data);
  void BeginUpdate();
  void EndUpdate();

  std::function<void(ListItem* a, ListItem* b, int data, int& compare)> OnCompare;
  std::function<void(int column)> OnColumnClick;
  // A row was chosen or left: its item (null with a row source) and row.
  std::function<void(ListItem* item, bool selected)> OnSelectItem;
  std::function<void(int row, bool selected)> OnSelectRow;
  std::function<void(ListItem* item)> OnItemChecked;
  Notify OnDblClick, OnClick;
  // A key pressed while the list has the focus; a handler that sets the
  // key to 0 takes it.
  KeyEvent OnKeyDown;

  // For this layer's own use.
  void RefreshRow(int i);
  [[nodiscard]] bool RowSelected(int i) const;
  void SelectRow(int i, bool s);
  void RowChecked(int row, bool c);
  void RowSelectionChanged(int row, bool selected);

 private:
  ListViewModel* model_ = nullptr;
  std::vector<std::unique_ptr<ListItem>> items_;
  std::function<std::string(int, int)> rowSource_;
  int rowCount_ = 0;
  int updating_ = 0;
};

class Memo : public Control {
 public:
  explicit Memo(WinControl* parent);
  std::string Text() const;
  void SetText(std::string_view text);
  std::vector<std::string> Lines() const;
  void AddLine(std::string_view line);
  void Clear();
  void SetReadOnly(bool r);
  Notify OnChange;
};

class PageControl;
class TabSheet : public WinControl {
 public:
  explicit TabSheet(PageControl* owner, std::string_view caption = {});
  ~TabSheet() override;
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  PageControl* Owner() const { return owner_; }
  int PageIndex() const;
  // Takes the page off its control (it stays alive, hidden) or puts it on
  // another one; null removes.
  void SetPageControl(PageControl* pc);

 private:
  friend class PageControl;
  PageControl* owner_;
  std::string caption_;
};

class PageControl : public WinControl {
 public:
  explicit PageControl(WinControl* parent);
  ~PageControl() override;
  int PageCount() const { return int(pages_.size()); }
  TabSheet* Pages(int i) const { return i >= 0 && i < PageCount() ? pages_[size_t(i)] : nullptr; }
  int ActivePageIndex() const;
  void SetActivePageIndex(int i);
  TabSheet* ActivePage() const { return Pages(ActivePageIndex()); }
  Notify OnChange;  // the person chose another page

  // For this layer's own use.
  void AddPage(TabSheet* p);
  void RemovePage(TabSheet* p);

 private:
  std::vector<TabSheet*> pages_;
};

// Panels side by side, each of its width; the last one also takes what is
// left of the bar (as a Windows status bar's last part runs to its end), so
// that a long read-out in it is not cut.
class StatusBar : public Control {
 public:
  explicit StatusBar(WinControl* parent);
  void AddPanel(std::string_view text, int width);
  int PanelCount() const { return int(panels_.size()); }
  std::string PanelText(int i) const;
  void SetPanelText(int i, std::string_view text);
  // One panel across the whole bar (SimplePanel with SimpleText).
  void SetSimplePanel(bool on);
  bool SimplePanel() const { return simple_; }
  void SetSimpleText(std::string_view text);
  std::string SimpleText() const { return simpleText_; }
  // The type of the bar's texts: a Windows face name (shown in the family
  // that stands in for it) at a size in points.
  void SetFont(std::string_view name, int pointSize);
  std::string FontName() const { return fontName_; }
  // The size the bar's texts are shown at, in points.
  int FontSize() const;

 private:
  void Rebuild();
  struct PanelData {
    std::string text;
    int width;
  };
  std::vector<PanelData> panels_;
  bool simple_ = false;
  std::string simpleText_;
  std::string fontName_;
};

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Position, Track, Top, Bottom, EndScroll };

class ScrollBar : public Control {
 public:
  ScrollBar(WinControl* parent, bool vertical);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return pos_; }
  int PageSize() const { return page_; }
  void SetParams(int position, int min, int max);
  void SetPosition(int p);  // fires OnChange when it changes
  void SetPageSize(int p);
  int SmallChange = 1;
  int LargeChange = 1;
  Notify OnChange;
  // Every scroll action of the person, ending with EndScroll; pos may be
  // changed by the handler.
  std::function<void(ScrollCode code, int& pos)> OnScroll;
  // Performs a scroll action as the person would (also from code).
  void Scroll(ScrollCode code, int trackPos = 0);

 private:
  void Sync();
  int min_ = 0, max_ = 100, pos_ = 0, page_ = 0;
  bool vertical_;
};

// A surface the program paints itself. Its Canvas draws into the window's
// screen image; OnPaint is asked to repaint it; drawing at other times
// (rubber bands, blinking) is shown at the next update.
class PaintBox : public Control {
 public:
  explicit PaintBox(WinControl* parent);
  ~PaintBox() override;
  gdi::Canvas& Canvas();
  gdi::Bitmap& ScreenImage();
  Notify OnPaint;
  MouseEvent OnMouseDown, OnMouseUp;
  MouseMoveEvent OnMouseMove;
  Notify OnDblClick, OnMouseLeave, OnMouseEnter;
  MouseWheelEvent OnMouseWheel;

  // For this layer's own use.
  void PaintNow();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Menus.
class MenuItem {
 public:
  explicit MenuItem(std::string_view caption = {}, Notify onClick = {});
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;
  std::string Caption() const { return caption_; }
  void SetCaption(std::string_view c);
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool v);
  [[nodiscard]] bool Checked() const { return checked_; }
  void SetChecked(bool c);
  // Takes ownership of the item.
  MenuItem* Add(MenuItem* item);
  MenuItem* Add(std::string_view caption, Notify onClick = {}) { return Add(new MenuItem(caption, std::move(onClick))); }
  // Removes and deletes item i.
  void Delete(int i);
  int Count() const { return int(items_.size()); }
  MenuItem* Items(int i) const { return i >= 0 && i < Count() ? items_[size_t(i)].get() : nullptr; }
  // The first item (at any depth) with this caption; null when none.
  MenuItem* Find(std::string_view caption);
  MenuItem* Parent() const { return parent_; }
  void Click();
  Notify OnClick;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::string caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  MenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
  std::unique_ptr<Impl> impl_;
};

// The command the person has started and the program is carrying out: the
// caption (or, for a button without one, the hint) of the button, tool
// button or menu item whose click is being handled now, the innermost where
// one click leads to another; empty outside any click (a key, a mouse edit
// on a map, the program's own timers). A record a command leaves for after
// a crash names it by this.
std::string RunningCommand();

class MainMenu {
 public:
  explicit MainMenu(Form* form);
  ~MainMenu();
  MenuItem& Items() { return root_; }

 private:
  MenuItem root_;
  Form* form_;
};

}  // namespace ui
