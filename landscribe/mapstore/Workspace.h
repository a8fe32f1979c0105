// The workspace file: the open maps and rasters with the current view,
// written when the program closes so that the next start without maps on the
// command line reopens them. It lies at IniDir + "\" + ExeName + ".ini" and,
// despite the name, is binary, little-endian:
//   header (104 bytes): mark 101, map count M, raster count R, KtekB, KisxB,
//     KoefGaussScr, the caption and sign reduction factors, the raster
//     origin and zoom step;
//   M map records (304 bytes): file name, the map's KoefLocScr;
//   R raster names (256 bytes).
// A name is a length byte and up to 255 Windows-1251 characters; the rest of
// its field is zero. SaveWorkspace writes it, ReadWorkspace is its one
// reader: the map window restores maps, rasters and view from what that
// returns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

// The executable's directory (with its trailing separator), its "Ini"
// subdirectory and its name without directory and extension. The main window
// sets them at start-up.
extern std::string ExeDir;
extern std::string IniDir;
extern std::string ExeName;

constexpr int32_t kWorkspaceMark = 101;
constexpr int32_t kWorkspaceHeaderSize = 104;
constexpr int32_t kWorkspaceMapSize = 304;
constexpr int32_t kWorkspaceRastrSize = 256;

// The map window's view values that the workspace carries besides
// Project.KoefGaussScr.
struct TWorkspaceView {
  double KtekB = 0;             // current view scale
  double KisxB = 0;             // scale of the last fit to the window
  double CaptionReduction = 0;  // reduction factor of captions
  double SignReduction = 0;     // reduction factor of point signs
  int32_t XRastrBeg = 0;        // raster view origin
  int32_t YRastrBeg = 0;
  int32_t RastrScale = 0;       // raster zoom step
};

// Where SaveWorkspace takes those values from: the map window fills them.
class IWorkspaceViewSource {
 public:
  virtual void GetWorkspaceView(TWorkspaceView& View) = 0;

 protected:
  ~IWorkspaceViewSource() = default;
};
// Set by the map window; while null the view values are written as zero.
extern IWorkspaceViewSource* WorkspaceViewSource;

// One map of a workspace.
struct TWorkspaceMap {
  std::string FileName;
  KoefAfType KoefLocScr{};
};

// What a workspace file holds.
struct TWorkspace {
  TWorkspaceView View;
  KoefAfType KoefGaussScr{};
  std::vector<TWorkspaceMap> Maps;    // slots 1..M in order
  std::vector<std::string> Rasters;   // slots 1..R in order
};

// IniDir + "\" + ExeName + ".ini".
std::string WorkspaceFileName();
// Deletes the workspace file when a map is open (with none open it is
// kept); true when none remains.
[[nodiscard]] bool DeleteWorkspaceFile();
// Deletes the old file, then, when a map is open, writes Project.Count map
// records and RastrProject.CountRastrs raster names. True when the whole
// file was written. With no map open, or when creating, writing or closing
// fails, the result is false and no workspace file remains; it never throws,
// since the main window calls it while closing.
[[nodiscard]] bool SaveWorkspace();
// Reads the workspace file into W. False, and W left empty, when there is no
// file, when it is not a whole workspace (mark other than 101, M outside
// 1..1124, R outside 0..100, a length other than 104 + 304 M + 256 R) or
// when a listed raster file no longer exists: then nothing is restored.
[[nodiscard]] bool ReadWorkspace(TWorkspace& W);

// The folders the open and save dialogs remember (ui::DialogFolderFor), kept
// beside the workspace file from one start to the next, whether maps were
// open or not: IniDir + "\" + ExeName + ".folders", a text of lines "kind",
// tab, "folder", the kind chosen longest ago first.
std::string DialogFoldersFileName();
// Writes the dialogs' folders; true when the whole file was written (or
// none is remembered and no file remains).
[[nodiscard]] bool SaveDialogFolders();
// Gives the dialogs the folders of the file; with no file, or a file that is
// not such a text, they remember nothing.
void LoadDialogFolders();
