// TBezierForm ("Test"): a workbench for the kernel's smoothing routines.
// Bezier and B-spline smoothing of lines (drawn straight on the paint box
// or on the chart BezierGraph), the height profile of a path sampled from a
// DEM or read from a text file, a batch smoothing of the relief lines of
// map files, and a few fixed self-tests (clipping, Mercator projection,
// point-in-polygon timing). Created at start-up with the other windows; no
// command of the program shows it.
#pragma once

#include <cstdint>
#include <string>

#include "landscribe/kernel/ClipUnitRect.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/GeomUnitGraph.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class ISFFile;
class IRaster;
class ITransformedRaster;

inline constexpr const char* kProfileNotSmoothedText = "Профиль короче 50 точек: сглаживание не выполнено";

class TBezierForm : public ui::Form {
 public:
  TBezierForm();
  ~TBezierForm() override;

  ui::StatusBar* StatusBar1;
  ui::Panel* Panel1;
  ui::SpeedButton* SpeedButton1;  // "ж\д Google"
  ui::SpeedButton* SpeedButton2;  // "ж/д Map"
  ui::SpeedButton* SButt1;        // "тест сглаж.Безье"
  ui::SpeedButton* SButt2;        // "View"
  ui::SpeedButton* SButt3;        // "Cliping"
  ui::SpeedButton* SButt4;        // "Меркатор"
  ui::SpeedButton* SButt5;        // "Inside"
  ui::SpeedButton* SButt6;        // "Test"
  ui::SpeedButton* SButt7;        // "сглаж.Безье"
  ui::PaintBox* PaintBox1;
  ui::MainMenu* MainMenu1;
  ui::MenuItem *File1, *Open1;
  ui::OpenDialog OpenDialog1;  // maps
  ui::OpenDialog OpenDialog2;  // rasters
  ui::OpenDialog OpenDialog3;  // text
  TSpatialWriter SpatialWriter1;

  GeomUnit::TGraph* BezierGraph = nullptr;
  TDoubleDoubleCont* SrcCont = nullptr;   // the line as read
  TDoubleDoubleCont* ResCont = nullptr;   // its smoothing
  TDoubleDoubleCont* PathCont = nullptr;  // the smoothed path
  T3DoubleCont* XYZCont = nullptr;
  TDoubleCont* DoubleCont = nullptr;
  TIntCont* IntCont = nullptr;
  TPolyMetric* WorkGeom = nullptr;
  TClipping* Clipping = nullptr;
  TTransSK* TransSK = nullptr;
  ISFFile* WorkSF = nullptr;
  ITransformedRaster* DemRaster = nullptr;
  // The scale of the direct drawing, kept from call to call (0: fit anew).
  double FitScale = 0;
  // What the "Меркатор" check left: differences to the expected values.
  double MercDiffE = 0, MercDiffN = 0;

  void FormCreate();
  void FormDestroy();
  void Open1Click() {}
  void SButt1Click();        // "тест сглаж.Безье": SmoothFirstLineOfMap
  void SButt2Click();        // "View"
  void SButt3Click();        // "Cliping"
  void SButt4Click();        // "Меркатор"
  void SButt5Click();        // "Inside"
  void SButt6Click();        // "Test"
  void SButt7Click();        // "сглаж.Безье": SmoothLinesOfMap
  void SpeedButton1Click();  // "ж\д Google": RailwayProfileFromDem
  void SpeedButton2Click();  // "ж/д Map": RailwayProfileFromText
  void FormKeyDown(uint16_t& Key, ui::Shift Shift);
  void PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void PaintBox1Paint();
  void FormResize();

  // The routines behind the buttons (the chosen files given).
  [[nodiscard]] bool DrawCurveFitted(double& Scale, const TDoubleDoubleCont& Points, gdi::Color Color);
  [[nodiscard]] bool SmoothFirstLineOfMap(const std::string& MapFile);
  void SmoothLinesOfMap(const std::vector<std::string>& Files);
  [[nodiscard]] bool RailwayProfileFromDem(const std::string& MapFile, const std::string& RasterFile);
  // A profile too short for its running mean is drawn without it, the
  // status line saying so (kProfileNotSmoothedText).
  [[nodiscard]] bool RailwayProfileFromText(const std::string& TextFile);
  void DrawProfileCurve(const TDoubleDoubleCont& Points, bool Fit);
  // The chart: its curves drawn on the paint box.
  void DrawChart();
  [[nodiscard]] bool ChartShown() const { return fChartShown; }

 private:
  gdi::Canvas& Surface();
  [[nodiscard]] bool ChooseOneMap(std::string& Name);
  void ClearSurface();
  double fProfScaleX = 0, fProfScaleY = 0, fProfXmin = 0, fProfHmin = 0;
  bool fChartShown = false;
};

extern TBezierForm* BezierForm;

// The height of a DEM at the pixel position (X, Y), counted from 1:
// bilinear between the pixel and its right, lower and lower-right
// neighbours (taken from the last column and row at the raster's edge),
// rounded and held to 0..65535. False outside 1..width, 1..height, or when
// a cell cannot be read.
[[nodiscard]] bool SampleDemBilinear(IRaster* Raster, uint16_t& H, double X, double Y);
// Lines of three numbers (X, Y, H) into XYZ; lines that are not three
// numbers are skipped. False (with a message) when the file cannot be read.
[[nodiscard]] bool LoadXYHText(const std::string& FileName, T3DoubleCont& XYZ);
// Points every Step along X (linear between the points, X ascending), the
// last point kept.
void ResampleProfile(TDoubleDoubleCont& Profile, double Step, TDoubleDoubleCont& Out);
