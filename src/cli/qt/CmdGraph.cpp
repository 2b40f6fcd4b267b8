// kelvora-cli graph FILE --kind N [--width-mm W] [--height-mm H] [--options TEXT] OUT:
// a graph of a chamber file as a picture (.wmf, .emf, .bmp, .png, .svg, .pdf), drawn by
// the desktop program's graphs on Qt's offscreen platform, so no display is needed.
#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "chamber/OpenAnyChamberFile.h"
#include "cli/ChamberInput.h"
#include "output/GraphTag.h"
#include "platform/Text.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphPictures.h"

namespace kelvora::cli {
namespace {

constexpr const char* kUsage =
    "usage: graph FILE --kind N [--width-mm W] [--height-mm H] [--options TEXT] OUT "
    "(N 700..708; OUT .wmf, .emf, .bmp, .png, .svg or .pdf)";

struct GraphArgs {
  std::string file, out, options;
  int kind = 0;
  double widthMm = 0.0, heightMm = 0.0;
  bool hasOptions = false;
};

bool ParseArgs(const std::vector<std::string>& args, GraphArgs& g) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--kind" || a == "--width-mm" || a == "--height-mm" || a == "--options";
    if (!valued) {
      if (a.rfind("--", 0) == 0) return false;
      names.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[++i];
    if (a == "--options") {
      g.options = value;
      g.hasOptions = true;
      continue;
    }
    const std::optional<double> number = platform::ParseFiniteNumber(value);
    if (!number) return false;
    if (a == "--kind") g.kind = static_cast<int>(*number);
    if (a == "--width-mm") g.widthMm = *number;
    if (a == "--height-mm") g.heightMm = *number;
  }
  if (names.size() != 2 || g.kind < 700 || g.kind > 708) return false;
  g.file = names[0];
  g.out = names[1];
  return true;
}

QApplication& OffscreenApplication() {
  // No display is needed or used: the pictures are drawn offscreen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kelvora-cli";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

int RunGraph(CliContext& context, const std::vector<std::string>& args) {
  GraphArgs g;
  if (!ParseArgs(args, g)) return CliError("graph", kUsage, 2);
  const std::optional<ui::PictureFormat> format = ui::PictureFormatOfName(g.out);
  if (!format) return CliError("graph", std::string("OUT must end in .wmf, .emf, .bmp, .png, .svg or .pdf: ") + g.out, 2);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(g.file, ec)) return CliError("graph", "cannot open " + g.file);

  auto doc = MakeChamberDoc(context, context.prompt);
  if (!doc) return CliError("graph", "out of memory");
  if (!chamber::OpenAnyChamberFile(*doc, g.file, chamber::OpenMode::AsTest, false).opened) {
    return CliError("graph", "cannot read " + g.file);
  }

  // Without options the graph shows what a new graph window shows; with them, only what
  // they name, as a report's graph tag does.
  const output::GraphTagOptions options = output::ParseGraphTagOptions(g.options);
  ui::GraphSettings settings = g.hasOptions ? ui::GraphSettingsForTag(g.kind, options) : ui::GraphSettings{};
  settings.kind = g.kind;
  const double widthMm = g.widthMm >= 10.0 ? g.widthMm : options.widthMm;
  const double heightMm = g.heightMm >= 10.0 ? g.heightMm : options.heightMm;

  OffscreenApplication();
  ui::CChamberGraph graph(*doc, ui::GraphEnvironmentFrom(context.settings), settings);
  const QSize size = ui::PictureSizeForMillimetres(widthMm, heightMm);
  return ui::SaveGraphPicture(graph, size, *format, g.out, *context.prompt) ? 0 : 1;
}

}  // namespace

KELVORA_CLI_COMMAND(graph, "graph", "graph FILE --kind N [--width-mm W] [--height-mm H] [--options TEXT] OUT  a graph as .wmf, .emf, .bmp, .png, .svg or .pdf", RunGraph);

}  // namespace kelvora::cli
