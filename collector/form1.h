// The collector's dialog and its one collection run: find the cached pages,
// reduce each to its text in Shift_JIS, write them all into "temp.html" in
// the program's folder, and open that page.
#ifndef HARVELLE_FORM1_H
#define HARVELLE_FORM1_H

#include <set>
#include <string>

#include "kanji_converter.h"
#include "platform/vcl.h"

namespace harvelle {

class TForm1 {
 public:
  // Sets the program's folder and output file and loads the conversion
  // library; without the library the error is shown and the end requested.
  explicit TForm1(TApplication& Application);

  // The dialog's OnCreate handler: show the dialog, collect, open the
  // output page, request the end. Does nothing once the end is requested.
  void FormCreate();
  // The collection run.
  void BuildCachePage();
  // Appends every cached page below the cache folder to PageFiles.
  void ScanCacheFolder();
  // Walks Folder (ending with the path separator) and its subfolders.
  void ScanFolder(const std::string& Folder);

  // The form resource: the dialog and its one label.
  static const TDialogLayout Layout;
  TLabel Label1;

  // Program-wide state: alive as long as the dialog, which is as long as
  // the program.
  std::string AppFolder;
  std::string OutputFileName;
  TStringList PageFiles;
  TKanjiConverter KanjiConverter;

 private:
  TApplication& Application;
  TPlatform& Platform;
  // The folders ScanFolder is inside of now, to stop at a link that leads
  // back into one of them.
  std::set<std::string> FoldersBeingScanned;
};

// A progress caption of Label1 in English, for a terminal that cannot show
// Japanese; empty for any other text.
std::string EnglishCaption(const std::string& Caption);

// The program entry: builds the dialog on this platform, runs it and
// returns the process's exit status (0 only after a complete run).
int HarvelleMain(TPlatform& Platform);

}  // namespace harvelle

#endif  // HARVELLE_FORM1_H
