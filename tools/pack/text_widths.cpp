#include "tools/pack/text_widths.h"

#include <QGuiApplication>

#include "panels/text_room.h"
#include "platform/win_api.h"
#include "quiz/appearance_set.h"
#include "shell/platform_services.h"

namespace {

// The fonts need an application; the packer shows no window, so it needs no display.
void StartFonts() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 3;
  static char name[] = "ploxa-pack";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  // Qt's notes on starting (a missing runtime folder, say) are not the author's concern.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Lives for the process, like the layer's own application.
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
  qInstallMessageHandler(previous);
}

// A memory DC and the player's fonts, made once and kept for the process.
struct Measure {
  HDC dc = nullptr;
  HGDIOBJ gui = nullptr;
  HFONT title = nullptr;
  HFONT answer = nullptr;
  HFONT link = nullptr;

  Measure() {
    StartFonts();
    PlatformServices services;
    dc = CreateCompatibleDC(nullptr);
    gui = GetStockObject(DEFAULT_GUI_FONT);
    title = services.CreateFont(TITLE_FONT);
    answer = services.CreateFont(ANSWER_FONT);
    link = services.CreateFont(LINK_FONT);
  }

  HGDIOBJ Font(ShownFont font) const {
    switch (font) {
      case ShownFont::Gui: return gui;
      case ShownFont::Title: return title;
      case ShownFont::Answer: return answer;
      case ShownFont::Link: return link;
    }
    return gui;
  }
};

}  // namespace

int ShownWidth(const std::string& cp1252, ShownFont font) {
  static const Measure measure;
  SelectObject(measure.dc, measure.Font(font));
  SIZE size{};
  if (!GetTextExtentPoint32A(measure.dc, cp1252.data(), static_cast<int>(cp1252.size()), &size)) return 0;
  return size.cx;
}
