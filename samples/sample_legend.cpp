// The legend's cells and the main classification built from them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/classify.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "samples/SampleData.h"

namespace {

// Colours as 0x00BBGGRR numbers, written in decimal into the style texts.
constexpr int32_t kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000, kBrown = 0x004080,
                  kNavy = 0x800000, kOrange = 0x0080FF, kGrey = 0x808080, kYellow = 0x00FFFF,
                  kLightGreen = 0xC0FFC0, kLightBlue = 0xFFC080, kPink = 0xC0C0FF, kSilver = 0xC0C0C0;


// Collects the legend's cells in drawing order. A cell's position fixes its graph id and object
// code, so a cell inserted in the middle renumbers all the classified cells after it.
class TCells {
 public:
  std::vector<TSampleCell> V;

  // A classified cell: its graph LEGnnn and its object code 1000nnnn.
  void Add(int32_t Loc, TCellShape Shape, const std::string& Std, const std::string& Anno, const std::string& Label,
           const std::string& Attribs = "") {
    // Counted from 1 over all cells so far, unclassified ones included: the first cell becomes
    // LEG001 with code 10000001.
    const int32_t n = int32_t(V.size()) + 1;
    char id[16], code[16];
    // Three padded digits keep the ids equally long up to 999 cells, so that none is the start of
    // another; LEG100 would be the start of LEG1000.
    std::snprintf(id, sizeof id, "LEG%03d", n);
    std::snprintf(code, sizeof code, "%08d", 10000000 + n);
    // The style text gets the graph id and Vid 0 in front here, so callers pass just what follows
    // them. The values go in by position and must keep the order of TSampleCell's fields.
    V.push_back({id, std::string(id) + " 0 " + Std, Anno, code, Loc, Shape, Label, Attribs});
  }
  // The empty graph id marks the cell: WriteSampleClassification skips it, so its code stays
  // undefined while the legend map still draws an object with it.
  void Unclassified(int32_t Loc, TCellShape Shape, const std::string& Anno, const std::string& Label,
                    const std::string& Attribs = "") {
    V.push_back({"", "", Anno, kUnclassifiedCode, Loc, Shape, Label, Attribs});
  }
};

// Writes colours in decimal as well: kRed, 0x0000FF, becomes "255".
std::string Num(int32_t v) { return std::to_string(v); }

// The style text after its first two items (the graph id and Vid).
std::string PenLine(int32_t Color, const char* Style, int32_t Width, int32_t Border) {
  // The first number is the kind of style (1 point, 2 line, 3 area, 4 caption); the second is 2
  // for a style spelled out here and 0 or 1 for a library entry. PenLine(kRed, "Dash", 3, 1) gives
  // "2 2 255 Dash 3 1".
  return "2 2 " + Num(Color) + " " + Style + " " + Num(Width) + " " + Num(Border);
}
// The outline's pen comes first, then the brush: a black outline with a red Cross brush gives "3 2
// 0 Solid 1 255 Cross".
std::string PlainArea(int32_t Pen, const char* PenStyle, int32_t Width, int32_t Brush, const char* BrushStyle) {
  return "3 2 " + Num(Pen) + " " + PenStyle + " " + Num(Width) + " " + Num(Brush) + " " + BrushStyle;
}
// The name stands unquoted between spaces, and the names used here are single words. Font("Arial",
// kNavy, 16) gives "4 Arial 8388608 16".
std::string Font(const char* Name, int32_t Color, int32_t Height) {
  return std::string("4 ") + Name + " " + Num(Color) + " " + Num(Height);
}
// An attribute entry is id, colon, value, slash. The closing slash lets entries be joined by plain
// concatenation.
std::string Text(const std::string& t) { return "9:" + t + "/"; }

// A library entry's label: the library and the number.
std::string LibLabel(const TSampleSymbol& e) { return e.Library.substr(1) + " " + Num(e.Number); }

}  // namespace

// Builds the list anew on each call. The classification and the maps both call it and agree on
// codes because the order is fixed. Labels are also keys: CellCode in the maps finds a cell by its
// exact label, takes the first match and falls back to the unclassified code, so a renamed label
// has to be changed there too.
std::vector<TSampleCell> SampleLegendCells() {
  TCells c;
  using S = TCellShape;
  // Pens of every style, then widths and borders.
  const int32_t penColors[] = {kBlack, kRed, kBlue, kGreen, kBrown, kOrange, kNavy};
  // Colour and style are paired by index, so kPenStyleNames must hold at least as many names as
  // there are colours here.
  for (int32_t i = 0; i < 7; ++i)
    c.Add(2, S::Line, PenLine(penColors[i], kPenStyleNames[i], 1, 0), std::string("Перо ") + kPenStyleNames[i],
          std::string("Перо ") + kPenStyleNames[i]);
  c.Add(2, S::Line, PenLine(kGreen, "Solid", 3, 0), "Сплошное перо толщиной 3", "Толщина 3");
  c.Add(2, S::Line, PenLine(kBlue, "Solid", 6, 0), "Сплошное перо толщиной 6", "Толщина 6");
  // Stands next to width 6 to show both sides of a limit: by its annotation, width 7 is drawn as
  // 1.
  c.Add(2, S::Line, PenLine(kBrown, "Solid", 7, 0), "Толщина 7 рисуется толщиной 1", "Толщина 7");
  c.Add(2, S::Line, PenLine(kYellow, "Solid", 3, 1), "Жёлтая линия 3 с чёрной каймой", "Кайма");
  c.Add(2, S::Line, PenLine(kRed, "Dash", 3, 0), "Штриховое перо 3 без каймы рисуется толщиной 1", "Dash 3");
  // Differs from the cell before in colour and in the last item, the border, which by the
  // annotations decides whether a dashed pen keeps its width of 3.
  c.Add(2, S::Line, PenLine(kOrange, "Dash", 3, 1), "Штриховое перо 3 с каймой", "Dash 3 кайма");
  {
    c.Add(2, S::Line, PenLine(kNavy, "Solid", 2, 0), "Генерализация: Vid 2", "Vid 2");
    // Add puts Vid 0 into the style, so the text is rebuilt with Vid 2 under the same graph id:
    // "LEG014 2 2 2 8388608 Solid 2 0". This must follow its Add directly, since it changes the
    // last cell.
    c.V.back().Std = c.V.back().GraphId + " 2 " + PenLine(kNavy, "Solid", 2, 0);
  }
  // Brushes of every style, pens of areas, holes.
  const int32_t brushColors[] = {kLightGreen, kRed, kBlue, kGreen, kBrown, kNavy, kOrange, kRed};
  // Paired by index like the pens. The overlap map looks up "Кисть DiagCross" among these labels.
  for (int32_t i = 0; i < 8; ++i)
    c.Add(3, S::Area, PlainArea(kBlack, "Solid", 1, brushColors[i], kBrushStyleNames[i]),
          std::string("Кисть ") + kBrushStyleNames[i], std::string("Кисть ") + kBrushStyleNames[i]);
  // The brush colour is written even for "Clear", which keeps the number of items in the text the
  // same.
  c.Add(3, S::Area, PlainArea(kRed, "Dash", 1, kBlack, "Clear"), "Штриховая граница без заливки", "Граница Dash");
  c.Add(3, S::Area, PlainArea(kBlue, "Solid", 3, kLightBlue, "Solid"), "Граница толщиной 3", "Граница 3");
  // The shape is three closed rings of five points, the outer one first. The degree map reuses
  // this class with a single hole, as the style says nothing of the rings.
  c.Add(3, S::AreaHoles, PlainArea(kBlack, "Solid", 1, kPink, "Solid"), "Заливка с двумя дырами", "Дыры");
  c.Add(3, S::AreaHoles, PlainArea(kGreen, "Solid", 1, kGreen, "Cross"), "Штриховка с двумя дырами",
        "Дыры Cross");
  // Captions: fonts, heights and colours from the style and from attributes,
  // straight, turned and along a curve.
  struct TCaptionCell {
    // One caption cell. Label is written below the sample as its name, while Text is the caption
    // being shown and goes into attribute 9.
    TCellShape Shape;
    const char* Font;
    int32_t Color, Height;
    const char *Anno, *Label, *Attribs, *Text;
  };
  // The rows that take the height from an attribute have 10 in the style, and their texts name
  // another height, so a caption drawn from the style stands out. For 171 the value "h:2.4" stands
  // for 24; for 195 the whole 3 gives 3 + 9 = 12, but 2.5 gives 25. The colour rows likewise have
  // black in the style.
  static const TCaptionCell kCaptions[] = {
      {S::CaptionStraight, "Arial", kBlack, 16, "Подпись Arial 16", "Arial", "", "Arial"},
      {S::CaptionStraight, "Tahoma", kBlue, 16, "Подпись Tahoma 16 синяя", "Tahoma", "", "Tahoma"},
      {S::CaptionStraight, "0", kRed, 16, "Без имени шрифта: шрифт по умолчанию", "Шрифт 0", "", "Шрифт 0"},
      {S::CaptionStraight, "NoSuchFont", kGreen, 16, "Нет такого шрифта: шрифт по умолчанию", "Нет шрифта", "",
       "Нет шрифта"},
      {S::CaptionStraight, "Arial", kBlack, 0, "Высота 0: 12", "Высота 0", "", "h 12"},
      {S::CaptionStraight, "Arial", kBlack, 24, "Высота 24", "Высота 24", "", "h 24"},
      {S::CaptionStraight, "Arial", kBlack, 10, "Высота из атрибута 171", "171 h:2.4", "171:h:2.4/", "h 24"},
      {S::CaptionStraight, "Arial", kBlack, 10, "Высота из атрибута 195, целое 3 + 9", "195 3", "195:3/", "h 12"},
      {S::CaptionStraight, "Arial", kBlack, 10, "Высота из атрибута 195, дробное 2.5", "195 2.5", "195:2.5/",
       "h 25"},
      {S::CaptionStraight, "Arial", kBlack, 10, "Высота из атрибута 214", "214 1.6", "214:1.6/", "h 16"},
      {S::CaptionStraight, "Arial", kBlack, 20, "Цвет из атрибута 172", "172 2", "172:2/", "Синий"},
      {S::CaptionStraight, "Arial", kBlack, 20, "Цвет из атрибута 94", "172 12 94 201", "172:12/94:201/",
       "Зелёный"},
      {S::CaptionStraight, "Arial", kBlack, 20, "Цвет из атрибута 294", "294 501", "294:501/", "Бордовый"},
      {S::CaptionTurned, "Arial", kNavy, 16, "Повёрнутая подпись", "Повёрнутая", "", "Повёрнутая"},
      {S::CaptionTurned, "Arial", kRed, 20, "Число на двух точках", "Число", "", "12345"},
      {S::CaptionCurve, "Arial", kBrown, 16, "Подпись вдоль кривой", "Вдоль кривой", "", "Вдоль кривой"},
  };
  // The row's own attributes come before the text, as in "171:h:2.4/9:h 24/".
  for (const TCaptionCell& k : kCaptions)
    c.Add(4, k.Shape, Font(k.Font, k.Color, k.Height), k.Anno, k.Label, k.Attribs + Text(k.Text));
  // Point signs of the libraries, turned signs and a line style on a point.
  const TSampleSymbolLibraries libs = MakeSampleSymbolLibraries();
  // The cells follow the order of the library's entries. Labels lose the dot of the library name,
  // giving "pgm 2", which the overlap map looks up.
  for (const TSampleSymbol& e : libs.Entries)
    if (e.Library == ".pgm") c.Add(1, S::Point, "1 0 " + Num(e.Number), e.What, LibLabel(e));
  // Entries with InLegend unset get no cell here, though Entry can still find them for the
  // topographic classes.
  for (const TSampleSymbol& e : libs.Entries)
    if (e.Library == ".vgm" && e.InLegend) c.Add(1, S::Point, "1 1 " + Num(e.Number), e.What, LibLabel(e));
  // This cell and the next share one style and differ in the second point alone, so any difference
  // in the drawing comes from the direction between the points.
  c.Add(1, S::PointTurnedEast, "1 1 2", "Векторный знак 2 по двум точкам, вторая на востоке", "vgm 2 восток");
  c.Add(1, S::PointTurnedNorth, "1 1 2", "Векторный знак 2 по двум точкам, вторая на севере", "vgm 2 север");
  c.Add(1, S::PointTurnedEast, "1 0 1", "Растровый знак 1 по двум точкам не поворачивается", "pgm 1 две точки");
  // The object is a point, Loc 1, but its style text starts with 2, the kind for lines.
  c.Add(1, S::PointTurnedEast, PenLine(kRed, "Solid", 2, 0), "Точечный объект из двух точек со стилем линии",
        "Точка как линия");
  // Line styles and fills of the libraries.
  for (const TSampleSymbol& e : libs.Entries)
    if (e.Library == ".lin") c.Add(2, S::Line, "2 1 " + Num(e.Number), e.What, LibLabel(e));
  // Drawn with holes, so that the library fills are also seen around inner rings.
  for (const TSampleSymbol& e : libs.Entries)
    if (e.Library == ".plg") c.Add(3, S::AreaHoles, "3 1 " + Num(e.Number), e.What, LibLabel(e));
  // Objects of a code the classification does not know.
  c.Unclassified(1, S::Point, "Точка без класса", "Без класса: точка");
  // The unclassified cells share one code and differ by Loc. Standing last, they leave no gaps in
  // the numbers of the classified cells.
  c.Unclassified(2, S::Line, "Линия без класса", "Без класса: линия");
  c.Unclassified(3, S::Area, "Площадь без класса", "Без класса: площадь");
  c.Unclassified(4, S::CaptionStraight, "Подпись без класса", "Без класса: подпись", Text("Без класса"));
  return c.V;
}

namespace {

// Std must repeat Id as its first item, as all callers here do. The entry is fetched by id after
// adding, so new and existing entries are filled the same way.
void AddGraph(void* cs, const std::string& Id, const std::string& Std, const std::string& Anno) {
  (void)AddGraphCS(cs, Id.c_str());  // an id given twice keeps its entry, filled again below
  void* g = GetGraphCS(cs, Id.c_str());
  SetStdSymbolRT(g, Std.c_str());
  SetAnnoRT(g, Anno.c_str());
}

void AddFeature(void* cs, const std::string& Code, int32_t Loc, const std::string& Graph, const std::string& Name,
                const std::vector<const char*>& Attribs = {}) {
  // The feature's id is the code with the Loc digit appended: "13090000" with Loc 4 becomes
  // "130900004". The same code under another Loc is therefore a separate feature.
  const std::string id = Code + Num(Loc);
  (void)AddFeatureCS(cs, id.c_str());  // an id given twice keeps its entry, filled again below
  void* f = GetFeatureCS(cs, id.c_str());
  SetNameFT(f, Name.c_str());
  // The annotation is what the program's lists show as the feature's name.
  SetAnnoFT(f, Name.c_str());
  SetLocalFT(f, Loc);
  // The link to the graph is by id; callers add the graph first.
  SetGraphIdFT(f, Graph.c_str());
  for (const char* a : Attribs) AddAttributeFT(f, a);
}

// The attribute definitions: the texts, heights and colours captions read,
// the heights of relief and water and the frame's text.
struct TAttrDef {
  const char* Id;
  const char* Name;
  int32_t Type;  // 2 double, 5 string
  // Empty for a value without a unit, and then no unit is set.
  const char* Unit;
};
// Holds each attribute id that the features below refer to; an id newly used by a class needs a
// row here. 171 is a string because its value, such as "h:2.4", is not a plain number.
constexpr TAttrDef kAttrDefs[] = {
    {"9", "Текст подписи", 5, ""},          {"12", "Высота уреза воды", 2, "м"},
    {"141", "Абсолютная высота", 2, "м"},   {"171", "Высота подписи (после двоеточия)", 5, ""},
    {"172", "Цвет подписи", 5, ""},         {"180", "Надпись рамки листа", 5, ""},
    {"195", "Высота подписи", 2, ""},       {"214", "Высота подписи (запасная)", 2, ""},
    {"94", "Цвет подписи (второй)", 5, ""}, {"294", "Цвет подписи (третий)", 5, ""},
};
// The attributes of captions.
const std::vector<const char*> kCaptionAttrs = {"9", "171", "195", "214", "172", "94", "294"};

// The features of the sample sheet, the hydrography and relief samples and
// the map of both generations, drawn in the conventions of topographic
// maps: water blue, relief brown, roads, forest, built-up areas.
constexpr int32_t kWater = 0xD08000, kWaterFill = 0xFFE0A0, kRelief = 0x1858B0, kBlock = 0xA0D8FF, kBuilding = 0x303030;

// One row yields both a graph and a feature that refers to it.
struct TTopoClass {
  const char* Code;
  // Agrees with the first number of Std: 1 point, 2 line, 3 area, 4 caption.
  int32_t Loc;
  const char* Graph;  // a graph id of the same length as the others: none is the start of another
  std::string Std;    // the style text after the graph id and Vid
  // Used as the graph's annotation and as the feature's name.
  const char* Name;
  std::vector<const char*> Attribs;
};

// The number of the sample library entry whose description starts with What.
int32_t Entry(const char* Library, const std::string& What) {
  // Entries is a data member of the temporary, so the loop's reference keeps the whole temporary
  // alive. Behind a function returning a reference it would need a named variable before C++23.
  for (const TSampleSymbol& e : MakeSampleSymbolLibraries().Entries)
    if (e.Library == Library && e.What.compare(0, What.size(), What) == 0) return e.Number;
  // No match gives number 1 without a report, so the descriptions sought in TopoClasses must
  // follow the library's wording.
  return 1;
}

std::vector<TTopoClass> TopoClasses() {
  const std::string spot = "1 1 " + Num(Entry(".vgm", "Отметка высоты")),
                    mark = "1 1 " + Num(Entry(".vgm", "Урез воды"));
  // The colon in "Лес:" narrows the match to a description where it directly follows the word.
  const std::string road = "2 1 " + Num(Entry(".lin", "Двойная линия")), forest = "3 1 " + Num(Entry(".plg", "Лес:"));
  // Graph ids must stay unique and six characters long. The river, lake and sea areas have equal
  // styles but separate graphs, so one can be restyled alone.
  return {
      {"13000000", 2, "TOPO01", PenLine(kBlack, "Solid", 2, 0), "Рамка листа", {"180"}},
      {"13090000", 4, "TOPO02", Font("Arial", kBlack, 40), "Номенклатура листа", {"9"}},
      {"12500000", 1, "TOPO03", spot, "Отметка высоты", {"141"}},
      {"12590000", 4, "TOPO04", Font("Arial", kBlack, 18), "Подпись отметки высоты", {"9"}},
      {"21100000", 2, "TOPO05", PenLine(kRelief, "Solid", 1, 0), "Горизонталь основная", {"141"}},
      {"21120000", 2, "TOPO06", PenLine(kRelief, "Solid", 2, 0), "Горизонталь утолщённая", {"141"}},
      {"21190000", 4, "TOPO07", Font("Arial", kRelief, 18), "Подпись горизонтали", {"9"}},
      {"21210000", 2, "TOPO08", PenLine(kRelief, "Dash", 1, 0), "Изолиния по отметкам высот", {"141"}},
      {"31110000", 2, "TOPO09", PenLine(kWater, "Solid", 1, 0), "Ручей, река до 3 м", {"141"}},
      {"31111000", 2, "TOPO10", PenLine(kWater, "Solid", 2, 0), "Река от 3 до 10 м", {"141"}},
      {"31113000", 2, "TOPO11", PenLine(kWater, "Solid", 3, 0), "Река от 10 до 20 м", {"141"}},
      {"31120000", 3, "TOPO12", PlainArea(kWater, "Solid", 1, kWaterFill, "Solid"), "Река площадная", {"141"}},
      {"31190000", 4, "TOPO13", Font("Arial", kWater, 22), "Название реки", {"9"}},
      {"31210000", 3, "TOPO14", PlainArea(kWater, "Solid", 1, kWaterFill, "Solid"), "Озеро", {"141", "12"}},
      {"31230000", 3, "TOPO15", PlainArea(kWater, "Solid", 1, kWaterFill, "Solid"), "Море", {}},
      {"31500000", 1, "TOPO16", mark, "Урез воды", {"12"}},
      {"41100000", 3, "TOPO17", PlainArea(kBlack, "Solid", 1, kBlock, "Solid"), "Квартал застройки", {}},
      {"41900000", 4, "TOPO18", Font("Arial", kBlack, 40), "Название населённого пункта", {"9"}},
      {"44100000", 3, "TOPO19", PlainArea(kBlack, "Solid", 1, kBuilding, "Solid"), "Здание", {}},
      {"62110000", 2, "TOPO20", road, "Шоссе", {}},
      {"62310000", 2, "TOPO21", PenLine(kBlack, "Dash", 1, 0), "Полевая дорога", {}},
      {"71100000", 3, "TOPO22", forest, "Лес", {"141"}},
      {"91000000", 4, "TOPO23", Font("Arial", kBlack, 20), "Подпись", {"9"}},
  };
}

}  // namespace

// Defines the attributes first, then graphs and features, and writes the file last. The result
// reports whether the classification could be created and saved.
bool WriteSampleClassification(const std::string& FileName) {
  // FreeCS runs on each way out, after the result of the save has been taken.
  std::unique_ptr<void, void (*)(void*)> cs(CreateCS(), FreeCS);
  if (!cs) return false;
  void* h = cs.get();
  // Every definition is named; the object windows show the annotation.
  for (const TAttrDef& a : kAttrDefs) {
    (void)AddAttributeCS(h, a.Id);  // the ids of the table are distinct
    void* at = GetAttributeCS(h, a.Id);
    SetNameAT(at, a.Name);
    SetAnnoAT(at, a.Name);
    SetDataTypeAT(at, a.Type);
    if (*a.Unit) SetUnitAT(at, a.Unit);
  }
  const std::vector<const char*>& captionAttrs = kCaptionAttrs;
  AddGraph(h, "LABEL", "LABEL 0 4 Arial 0 10", "Подпись ячейки легенды");
  AddFeature(h, kLabelCode, 4, "LABEL", "Подпись ячейки легенды", captionAttrs);
  // The same text PenLine would give for a silver solid pen: "FRAME 0 2 2 12632256 Solid 1 0".
  AddGraph(h, "FRAME", "FRAME 0 2 2 " + Num(kSilver) + " Solid 1 0", "Рамка ячейки легенды");
  AddFeature(h, kFrameCode, 2, "FRAME", "Рамка ячейки легенды");
  for (const TSampleCell& c : SampleLegendCells()) {
    // Defining these would give their code a class and defeat the cells that show objects without
    // one.
    if (c.GraphId.empty()) continue;
    AddGraph(h, c.GraphId, c.Std, c.Anno);
    // Caption cells get the full set of caption attributes, whichever of them their object fills
    // in; the other cells get none.
    AddFeature(h, c.Code, c.Loc, c.GraphId, c.Anno,
               c.Loc == 4 ? captionAttrs : std::vector<const char*>{});
  }
  // The second map's caption.
  AddGraph(h, "NOTE", "NOTE 0 4 Arial " + Num(kGrey) + " 24", "Надпись второй карты");
  // Both the overlap map and the map in degrees place a caption of this class.
  AddFeature(h, kNoteCode, 4, "NOTE", "Надпись второй карты", captionAttrs);
  for (const TTopoClass& t : TopoClasses()) {
    // Adds the id and Vid 0 in front, as TCells::Add does for the cells.
    AddGraph(h, t.Graph, std::string(t.Graph) + " 0 " + t.Std, t.Name);
    AddFeature(h, t.Code, t.Loc, t.Graph, t.Name, t.Attribs);
  }
  return SaveFileCS(h, FileName.c_str());
}

// Builds the table just to count it, so the number follows when rows are added.
int32_t SampleTopoClassCount() { return int32_t(TopoClasses().size()); }

// Dir is given without a closing slash. A failure is reported on stderr with the full file name
// and returned to the caller.
bool MakeSampleClassification(const std::string& Dir) {
  const std::string file = Dir + "/main_RSC.cls";
  if (WriteSampleClassification(file)) return true;
  std::fprintf(stderr, "make_samples: the classification could not be written as %s\n", file.c_str());
  return false;
}
