// The raster utilities window ("Утилиты растра"): the batch raster and DEM
// commands on ten pages. Its buttons read their edits and start the
// operations of the raster units; the terrain-tile commands drive the
// outside tile tools (tilecheck, gridtotile, tiletosrtm) of the program's
// folder through the window's own console runner, one at a time.
//
// Made once at start-up, modeless; the main window's key W and the raster
// window's "Открыть окно утилит" show it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "landscribe/kernel/MessagePump.h"
#include "platform/ui/controls.h"

class TZConsoleRunner;

inline constexpr const char* kUtilsCaption = "Утилиты растра";
inline constexpr const char* kOneRasterOnly = "Должен быть открыт только один растр";
// A command pressed while another one runs.
inline constexpr const char* kUtilsBusy = kCommandBusyText;
inline constexpr const char* kNoProgram = "Не найдена программа ";
// Followed by the program's name: it exists but does not start.
inline constexpr const char* kCantRunProgram = "Не могу запустить программу ";
// Followed by the write folder: it cannot be made or a tile not copied.
inline constexpr const char* kCantCopyTiles = "Не могу скопировать файлы TAWS в каталог ";
// The status after a command whose result is written.
inline constexpr const char* kUtilsDoneText = "Готово";
// The fragment cut's status: the file written (its name follows), or none.
inline constexpr const char* kCutWrittenText = "Записан файл ";
inline constexpr const char* kUtilsCutFailedText = "Фрагмент не записан";
inline constexpr const char* kNoWriteFolder = "Не задан каталог записи";
inline constexpr const char* kBadTilesText = "Размер в заголовке не соответствует файлу: ";


class TRastrUtilsForm : public ui::Form {
 public:
  TRastrUtilsForm();
  ~TRastrUtilsForm() override;

  // The outside-program steps: start CommandLine and wait for its end.
  // False (nothing run, kCantRunProgram told) when it could not start, and
  // false with ProgramStopped when the person stopped it (Esc here or in
  // the main window): the status says so, and the step removes what the
  // program had begun to write.
  [[nodiscard]] bool RunUtilsProgram(const std::string& CommandLine);
  // The window's wait for its console runner: returns when
  // UtilsRunnerFinished is set, window messages processed meanwhile, through
  // the wait every command shares for an outside program (WaitForProgram),
  // so that Esc here or in the main window reaches it. False when the person
  // stopped the program (it has been ended then).
  [[nodiscard]] bool WaitUtilsRunner();
  bool ProgramStopped = false;
  void ZConsoleRunner1ExecutedEvent() { UtilsRunnerFinished = true; }
  // The quoted path of an outside tool of the program's folder (Name
  // ".exe", then Name); empty after a message naming it when missing.
  std::string ToolPath(const std::string& Name);
  // The folder picker started in the parent of the last folder; the
  // choice is remembered. Empty when cancelled.
  std::string PickFolder(const std::string& Title, std::string* Last = nullptr);
  // Open rasters first: false when none is open after the open command,
  // or when a file of the open rasters has been cut short (told).
  [[nodiscard]] bool EnsureOpenRasters();
  void Status(const std::string& Text);

  // Terrain tiles.
  [[nodiscard]] bool BuildTawsList(const std::string& Folder, std::string ListName, bool Pyramid);
  // False when the person stopped the program (said in the status).
  [[nodiscard]] bool TilesToRasterAsk(const std::string& Folder, const std::string& RasterName, bool Pyramid,
                                      bool Overwrite);
  [[nodiscard]] bool GridToTile(const std::string& Raster);
  [[nodiscard]] bool TilesToHgt(const std::string& Folder);

  // Handlers.
  void GeoTiffImportClick();
  void ExportImageClick();
  void ExportTiffClick();
  void RasterToHgtClick();
  void TawsToHgtClick();
  void MergeClick();
  void InsertClick();
  void CommonResolutionClick();
  void ReplaceRangeClick();
  void CutFragmentClick();
  void GridClick();
  void TileSizeClick();
  void ResizeFloatClick();
  void ResizeIntClick();
  void TilesToRasterOneClick();
  void TilesToRasterTreeClick();
  void RasterToTawsOpenClick();
  void RasterToTawsTreeClick();
  void TawsListOneClick();
  void TawsListTreeClick();
  void DistributeClick();
  void GatherClick();
  void TileSetFrameClick();
  void CopyTilesClick();
  void DeleteEmptyClick();
  void CompareClick();
  void RasterFrameClick();
  void FillInsideClick();

  // Runs Command unless another command of the window still runs.
  void Guarded(const std::function<void()>& Command);
  [[nodiscard]] bool Busy() const { return FBusy; }

  std::string LastFolder, LastResultFolder;
  bool UtilsRunnerFinished = true;

  ui::PageControl* PageControl1;
  ui::StatusBar* StatusBar1;
  // " Конвертеры "
  ui::SpeedButton *ImportRastersBtn, *GeoTiffImportBtn, *ImportHgtBtn, *ExportImageBtn, *ExportTiffBtn,
      *RasterToHgtBtn, *TawsToHgtBtn;
  // " Основные операции "
  ui::SpeedButton *MergeBtn, *InsertBtn, *CommonResBtn, *PyramidBtn, *RectValuesBtn, *ReplaceRangeBtn,
      *CutFragmentBtn, *GridBtn;
  ui::LabeledEdit *RectXmin, *RectYmin, *RectXmax, *RectYmax, *RectValue;
  ui::LabeledEdit *RangeMin, *RangeMax, *RangeValue;
  ui::LabeledEdit *CutXmin, *CutYmin, *CutXmax, *CutYmax, *CutSuffix;
  ui::LabeledEdit* GridSize;
  // " Вспомог. операции "
  ui::SpeedButton *PaletteRgbBtn, *RasterFrmBtn, *RotateBtn, *CompareOldBtn, *TileSizeBtn, *ResizeFloatBtn,
      *ResizeIntBtn;
  ui::LabeledEdit *TileWidthEdit, *TileHeightEdit, *FactorX, *FactorY, *ReduceFactor;
  // " Трансформация "
  ui::SpeedButton *BLToGKBtn, *GKToBLBtn, *LevelBtn, *OrthoBtn, *SK42ToWGSBtn, *WGSToSK42Btn, *WGSToXYBtn,
      *SK42ToXYBtn;
  // " DEM и отм. высот "
  ui::SpeedButton *SpotsFromDemBtn, *MendDemBtn, *DemFromMapBtn, *SpotsRangeBtn, *SpotsIntoDemBtn, *ThinSpotsBtn,
      *FindUnsetBtn;
  ui::LabeledEdit *SpotsMin, *SpotsMax, *SpotsMask, *ThinRange, *ThinStep, *ThinMask, *ThinRadius, *ThinSpread,
      *ThinShift;
  ui::CheckBox *SpotsMapCheck, *UnsetMapCheck;
  // " Берег. линия "
  ui::SpeedButton *CoastAllBtn, *StrokesBtn, *AssembleBtn, *SplitBtn;
  ui::CheckBox *DeleteSfCheck, *StrokesOpen, *AssembleOpen, *FilterCheck, *DeleteDupCheck, *SplitOpen, *LinesOnly;
  ui::LabeledEdit *OceanCode, *StrokesSuffix, *StrokesCode, *AssembleSuffix, *AssembleCode, *ThinParam, *EpsEdit,
      *SplitSuffix, *SplitCode;
  // " Вектора... "
  ui::SpeedButton *RasterFrameBtn, *FillInsideBtn, *DemCorrectBtn, *ShiftSearchBtn;
  ui::LabeledEdit *FillMin, *FillMax, *FillValue;
  ui::LabeledEdit *LandCode, *ForbiddenCode, *OceanValue, *LandValue, *SrcMin, *SrcMax, *LakeCode;
  ui::CheckBox* TestReplaceCheck;
  ui::LabeledEdit *ShiftXmin, *ShiftYmin, *ShiftXmax, *ShiftYmax, *IterX, *IterY;
  // " TAWS 1 "
  ui::SpeedButton *TilesToRasterOneBtn, *TilesToRasterTreeBtn, *RasterToTawsOpenBtn, *RasterToTawsTreeBtn,
      *TawsListOneBtn, *TawsListTreeBtn, *DistributeBtn, *GatherBtn, *TileSetFrameBtn;
  ui::CheckBox *T2RByFolder, *T2ROpen, *T2RPyramid, *R2TList, *R2TPyramid, *R2TByFolder, *TLPyramid, *TLOpen,
      *TLByFolder, *FrameByFolder;
  ui::LabeledEdit *CellLon, *CellLat;
  ui::RadioGroup* FrameTarget;
  // " TAWS 2 "
  ui::SpeedButton *CopyBtn, *ReadFolderBtn, *WriteFolderBtn, *DeleteEmptyBtn;
  ui::LabeledEdit *LonMin, *LonMax, *LatMax, *LatMin, *ReadFolder, *WriteFolder, *EmptyValue;
  ui::CheckBox *ClearWriteCheck, *CopyPyramid, *CopyOpen;
  ui::RadioGroup* CopyAction;
  // " TAWS 3 "
  ui::SpeedButton *CompareBtn, *SampleFolderBtn, *WorkFolderBtn, *CopyFolderBtn;
  ui::LabeledEdit *SampleFolder, *WorkFolder, *CopyFolder;
  ui::RadioGroup *SelectKind, *CompareAction;
  ui::CheckBox *OceanZero, *CmpPyramid, *CmpOpen, *CmpList, *ClearCopyCheck;

 private:
  std::unique_ptr<TZConsoleRunner> FRunner;
  bool FBusy = false;
};
extern TRastrUtilsForm* RastrUtilsForm;

// Whole numbers and reals of the edits (reals accept a decimal comma).
[[nodiscard]] bool UtilsInt(const ui::Edit& E, int32_t& V);
[[nodiscard]] bool UtilsReal(const ui::Edit& E, double& V);
